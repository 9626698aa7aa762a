/*
 * Implements the core's event dispatcher as a plain list of attached event systems, kept in attach
 * order. Attach and Detach change the list, and Dispatch offers one event to each system in that
 * order. Reference counting here is a plain, non-atomic counter that never frees the object.
 */
#include "CDispatcher.h"

#include <algorithm>

bool CDispatcher::Attach(IEventSystem* system) {
  if (!system || IsAttached(system)) return false;
  systems_.push_back(system);
  return true;
}

void CDispatcher::Detach(IEventSystem* system) {
  // Erase-remove drops every occurrence; detaching a system that is not attached changes nothing.
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

bool CDispatcher::IsAttached(IEventSystem* system) const {
  return std::find(systems_.begin(), systems_.end(), system) != systems_.end();
}

HRESULT CDispatcher::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IEventSystem) return E_NOINTERFACE;
  *out = static_cast<IEventSystem*>(this);
  AddRef();
  return S_OK;
}

ULONG CDispatcher::AddRef() { return static_cast<ULONG>(++refCount_); }

ULONG CDispatcher::Release() { return static_cast<ULONG>(--refCount_); }

HRESULT CDispatcher::SetTarget(IEventSystem*) { return E_FAIL; }

HRESULT CDispatcher::Dispatch(IEvent* event) {
  if (!event) return E_FAIL;
  // A handler may dispatch again, so walk a copy; a system detached meanwhile is skipped.
  const std::vector<IEventSystem*> snapshot = systems_;
  HRESULT result = E_FAIL;
  for (IEventSystem* system : snapshot) {
    if (!IsAttached(system)) continue;
    // Only an exact S_OK counts as handled; S_FALSE or a failure from one system does not undo
    // another's S_OK.
    if (system->Dispatch(event) == S_OK) result = S_OK;
  }
  return result;
}
