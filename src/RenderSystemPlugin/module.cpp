// The plugin library's entry point: keeps the module handle that the effect resources are
// loaded from, as Windows hands it to a DLL when it loads.
#include <kvr_module.h>

#include "CKVRRenderer.h"

namespace {

HMODULE g_module = nullptr;

BOOL DllMain(HINSTANCE instance, DWORD, LPVOID) {
  g_module = instance;
  return TRUE;
}

const BOOL g_loaded = DllMain(KvrThisModule(), 1, nullptr);

}  // namespace

HMODULE CKVRRenderer::GetModule() const { return g_module; }
