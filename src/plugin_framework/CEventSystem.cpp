/*
 * Keeps event entries, each holding a name, its CRC32 id and a delegate list. Subscribe finds or
 * creates the entry by the CRC32 of the name, and Dispatch looks up the event's id and invokes
 * that entry's handlers. Raise sends events to the target given by SetTarget, not to this
 * instance.
 */
#include "CEventSystem.h"

#include "crc32.h"

CEventEntry::CEventEntry(const char* name) : name_(name ? name : ""), id_(CalcCRC32(name_.c_str())) {}

HRESULT CEventEntry::Invoke(IEvent* event) {
  handlers_.Invoke(event);
  return S_OK;
}

CEventSystem* CEventSystem::GetInstance() {
  // Created with new on the first call; every later call returns the same pointer.
  static CEventSystem* instance = new CEventSystem;
  return instance;
}

CEventSystem::CEventSystem() { InitCRC32Table(); }

HRESULT CEventSystem::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IEventSystem) {
    *out = static_cast<IEventSystem*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG CEventSystem::AddRef() { return static_cast<ULONG>(++refCount_); }

// Only counts down; nothing is deleted here.
ULONG CEventSystem::Release() { return static_cast<ULONG>(--refCount_); }

HRESULT CEventSystem::SetTarget(IEventSystem* target) {
  if (!target) return E_FAIL;
  target_ = target;
  return S_OK;
}

// Linear search for the first entry with this id, so names with equal CRC32 values share one
// entry.
CEventEntry* CEventSystem::Find(uint32_t id) {
  for (CEventEntry* entry : entries_)
    if (entry->GetId() == id) return entry;
  return nullptr;
}

HRESULT CEventSystem::Dispatch(IEvent* event) {
  if (!event) return E_FAIL;
  uint32_t id = 0;
  if (FAILED(event->GetId(&id))) return E_FAIL;
  CEventEntry* entry = Find(id);
  // An event nobody subscribed to fails.
  if (!entry) return E_FAIL;
  entry->Invoke(event);
  return S_OK;
}

HRESULT CEventSystem::Raise(IEvent* event) {
  CEventSystem* self = GetInstance();
  // Fails until SetTarget has set a target.
  if (!self->target_) return E_FAIL;
  return self->target_->Dispatch(event);
}

void CEventSystem::Subscribe(const char* name, IDelegate1<void, IEvent*>* delegate) {
  if (CEventEntry* entry = Find(CalcCRC32(name))) {
    entry->AddDelegate(delegate);
    return;
  }
  auto* entry = new CEventEntry(name);
  entry->AddDelegate(delegate);
  entries_.push_back(entry);
}

void CEventSystem::Unsubscribe(const char* name, IDelegate1<void, IEvent*>* probe) {
  if (CEventEntry* entry = Find(CalcCRC32(name))) entry->RemoveDelegate(probe);
}
