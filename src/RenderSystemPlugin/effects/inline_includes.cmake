# Writes an effect source with its #include "name.fxh" lines replaced by the files they name
# (spaces in a name are underscores in the file name), for effects that the renderer compiles
# without an include handler. The include guards of the files keep repeated includes empty.
#   cmake -DINPUT=<file> -DOUTPUT=<file> -P inline_includes.cmake

function(inline_file path depth out_var)
  if(depth GREATER 16)
    message(FATAL_ERROR "includes nested too deeply at ${path}")
  endif()
  get_filename_component(dir ${path} DIRECTORY)
  file(STRINGS ${path} lines)
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#include \"([^\"]+)\"")
      string(REPLACE " " "_" name "${CMAKE_MATCH_1}")
      math(EXPR next "${depth} + 1")
      inline_file(${dir}/${name} ${next} included)
      string(APPEND text "${included}")
    else()
      string(APPEND text "${line}\n")
    endif()
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

inline_file(${INPUT} 0 text)
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
