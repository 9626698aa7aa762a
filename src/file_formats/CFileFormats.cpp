#include "CFileFormats.h"

#include <windows.h>

#include "CEventSystem.h"
#include "counted_object.h"
#include "plugin_state.h"

HRESULT CFileFormats::QueryInterface(REFIID iid, void** out) {
  const HRESULT hr = SelectOwnInterface<ICommonPlugin>(this, iid, IID_ICommonPlugin, out);
  if (hr == S_OK) AddRef();
  return hr;
}

ULONG CFileFormats::AddRef() { return InterlockedIncrement(&refCount_); }

ULONG CFileFormats::Release() { return refCount_; }

HRESULT CFileFormats::GetEventSystem(IEventSystem** out) {
  if (out == nullptr) return E_POINTER;
  *out = CEventSystem::GetInstance();
  return S_OK;
}

// Selects the interface into the state slot; the reference QueryInterface adds is held until
// PluginClose, and one held from an earlier call is dropped.
template <class Interface>
static HRESULT SelectInto(IUnknown* given, REFIID iid, Interface*& slot) {
  if (given == nullptr) return E_POINTER;
  Interface* previous = slot;
  const HRESULT hr = given->QueryInterface(iid, reinterpret_cast<void**>(&slot));
  if (previous != nullptr) previous->Release();
  return hr;
}

HRESULT CFileFormats::SetCore(IUnknown* core) { return SelectInto(core, IID_ICore, PluginState().core); }

HRESULT CFileFormats::SetLogger(IUnknown* logger) { return SelectInto(logger, IID_ILogger, PluginState().logger); }
