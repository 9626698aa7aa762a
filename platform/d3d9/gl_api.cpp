// Fills the GL function table from SDL_GL_GetProcAddress.
#include "gl_api.h"

#include <SDL.h>

namespace kvr_d3d9 {

// Resolves each entry of KVR_GL_FUNCTIONS in the listed order. It stops at the first entry SDL
// cannot resolve, names it in *missing and leaves the entries before it filled. ClipControl is set
// only when GL_ARB_clip_control is advertised, and its absence never fails the load.
bool LoadGlApi(GlApi* api, const char** missing) {
#define KVR_GL_LOAD(type, name)                                                   \
  api->name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));           \
  if (!api->name) {                                                                \
    *missing = "gl" #name;                                                         \
    return false;                                                                  \
  }
  KVR_GL_FUNCTIONS(KVR_GL_LOAD)
#undef KVR_GL_LOAD
  if (SDL_GL_ExtensionSupported("GL_ARB_clip_control"))
    api->ClipControl = reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl"));
  return true;
}

}  // namespace kvr_d3d9
