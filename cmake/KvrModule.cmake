# Helpers shared by every module's CMakeLists.txt.
include(GoogleTest)

# kvr_test(<name> LABEL unit|gl|e2e SOURCES ... [LIBS ...] [ENV VAR=value ...] [PREFIX text] [TIMEOUT s] [COST n])
# One GoogleTest executable per module, built into build/tests; each test case runs as its own ctest test,
# named with PREFIX in front when one executable is built twice. TIMEOUT, in seconds, replaces ctest's
# --timeout for each of them; COST makes ctest start them before the cheaper tests (as it does once it
# has timings of its own), so that the longest do not begin last.
function(kvr_test name)
  cmake_parse_arguments(T "" "LABEL;PREFIX;TIMEOUT;COST" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Tests write their logs into the build tree, whatever folder they are started from.
  target_compile_definitions(${name} PRIVATE KVR_TEST_LOG_DIR="${KVR_TEST_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KVR_TEST_DIR})
  # The environment rides on the test command (env VAR=value ... program), which keeps a list of
  # variables intact where test properties would flatten it.
  if(T_ENV)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${T_ENV}")
  endif()
  # CI's sanitizer build compiles only what the unit tests need (target kvr_unit_tests).
  if(T_LABEL STREQUAL "unit")
    set_property(GLOBAL APPEND PROPERTY KVR_UNIT_TESTS ${name})
  endif()
  # Temporary folders (testing::TempDir()) inside the build tree: the tests name their folders
  # after themselves, so two checkouts testing on one machine would otherwise share them.
  file(MAKE_DIRECTORY ${KVR_TEST_DIR}/tmp)
  set(scheduling)
  if(T_TIMEOUT)
    list(APPEND scheduling TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_COST)
    list(APPEND scheduling COST ${T_COST})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${T_PREFIX}"
    WORKING_DIRECTORY ${KVR_TEST_DIR}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "TEST_TMPDIR=${KVR_TEST_DIR}/tmp" ${scheduling})
endfunction()

# kvr_plugin(<name> SOURCES ...): a shared library loaded by the core from build/bin.
function(kvr_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()
