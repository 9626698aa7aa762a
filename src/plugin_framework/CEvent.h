// The event object: its own copy of the name, the id computed from it once, and a plain
// reference count starting at 1. Raising hands the event to this plugin's event system.
#pragma once

#include <IEvent.h>

class CEvent : public IEvent {
 public:
  explicit CEvent(const char* name);
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Raise() override;
  HRESULT GetId(uint32_t* id) override;
  HRESULT GetName(const char** name) override;
  virtual ~CEvent();

 private:
  char* name_;
  uint32_t id_;
  int32_t refCount_;
};
