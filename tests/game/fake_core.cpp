// Broken engine cores for the game's start-up checks, each built as libCore.so in a folder of its
// own: one whose GetEngine succeeds without an engine, one whose GetEngine fails, and one without
// the export.
#include <IEngine.h>

#ifdef FAKE_CORE_RESULT
extern "C" __attribute__((visibility("default"))) HRESULT GetEngine(IEngine** out) {
  if (out) *out = nullptr;
  return FAKE_CORE_RESULT;
}
#else
extern "C" __attribute__((visibility("default"))) HRESULT GetEngineV2(IEngine** out) {
  if (out) *out = nullptr;
  return S_OK;
}
#endif
