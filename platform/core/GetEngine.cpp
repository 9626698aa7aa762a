// The core library's one export.
#include "CEngine.h"

extern "C" __attribute__((visibility("default"))) HRESULT GetEngine(IEngine** out) {
  if (!out) return E_FAIL;
  *out = CEngine::Get();
  return S_OK;
}
