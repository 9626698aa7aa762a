// COM as the system uses it: a per-thread initialisation count and a class table of one entry.
#include <objbase.h>
#include <sapi.h>

#include "sp_voice.h"

namespace {

thread_local int initialised = 0;

}  // namespace

extern "C" HRESULT CoInitialize(LPVOID) { return initialised++ == 0 ? S_OK : S_FALSE; }

extern "C" void CoUninitialize(void) {
  if (initialised > 0) --initialised;
}

extern "C" HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (initialised == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (clsid != CLSID_SpVoice || !(context & CLSCTX_ALL)) return REGDB_E_CLASSNOTREG;
  return kvr_sapi::CreateSpVoice(iid, out);
}
