/*
 * Builds the "Render status" event, answers interface queries on it and hands it to the global
 * event system for raising.
 */
#include "CRenderStatusEvent.h"

#include <CEventSystem.h>

HRESULT CRenderStatusEvent::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown, IEvent and IRenderStatusEvent all get the same IRenderStatusEvent pointer.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEvent) && !IsEqualIID(iid, IID_IRenderStatusEvent)) {
    return E_NOINTERFACE;
  }
  *out = static_cast<IRenderStatusEvent*>(this);
  AddRef();
  return S_OK;
}

HRESULT CRenderStatusEvent::Raise() {
  return CEventSystem::GetInstance()->Raise(static_cast<IRenderStatusEvent*>(this));
}

HRESULT CRenderStatusEvent::GetStatus(uint8_t* status) {
  if (!status) return E_POINTER;
  *status = status_;
  return S_OK;
}
