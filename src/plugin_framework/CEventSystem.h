// The plugin's single event system. Raised events go to the forward target (the core's
// dispatcher), which hands them to every plugin's Dispatch; Dispatch runs the delegates of the
// entry whose id is the event's id. One entry per id, in order of first subscription.
#pragma once

#include <list>
#include <string>

#include <IEventSystem.h>

#include "CDelegateList1.h"

class CEventEntry {
 public:
  explicit CEventEntry(const char* name);
  uint32_t GetId() const { return id_; }
  void AddDelegate(IDelegate1<void, IEvent*>* delegate) { handlers_.Add(delegate); }
  void RemoveDelegate(IDelegate1<void, IEvent*>* probe) { handlers_.Remove(probe); }
  HRESULT Invoke(IEvent* event);

 private:
  std::string name_;  // a copy: callers' names need not outlive the plugin
  uint32_t id_;
  CDelegateList1 handlers_;
};

class CEventSystem : public IEventSystem {
 public:
  // Created on the first call, never destroyed.
  static CEventSystem* GetInstance();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;  // never deletes the system
  HRESULT SetTarget(IEventSystem* target) override;
  HRESULT Dispatch(IEvent* event) override;

  // Sends the event to the target's Dispatch; E_FAIL when no target is set.
  HRESULT Raise(IEvent* event);
  // The list takes ownership of the delegate; an equal delegate already subscribed wins.
  void Subscribe(const char* name, IDelegate1<void, IEvent*>* delegate);
  // Removes the subscribed delegate equal to the probe; the probe stays the caller's.
  void Unsubscribe(const char* name, IDelegate1<void, IEvent*>* probe);

 private:
  CEventSystem();
  CEventEntry* Find(uint32_t id);

  std::list<CEventEntry*> entries_;
  IEventSystem* target_ = nullptr;
  int32_t refCount_ = 1;
};
