// The input plugin's events. Each class is one single-inheritance chain (IUnknown -> IEvent ->
// IInputEvent -> IKeyEvent or IMouseEvent), because receivers cast the IEvent* they are given
// straight to IKeyEvent* or IMouseEvent*. Plain reference count starting at 1; the sender is
// kept with a reference.
#pragma once

#include <IInputEvent.h>

#include <cstring>
#include <string>

#include "CEventSystem.h"
#include "crc32.h"

// Shared COM plumbing for the key and mouse events; the reference count is a plain int, not
// atomic, and starts at 1, so the creator owns the first reference.
template <class Interface>
class CInputEvent : public Interface {
 public:
  // The name is copied into name_, so the caller's buffer need not outlive the event; id_ is its
  // CRC32, computed once here.
  explicit CInputEvent(const char* name) : name_(name), id_(CalcCRC32(name)) {}
  // Drops the reference that SetSender took.
  virtual ~CInputEvent() {
    if (sender_) sender_->Release();
  }
  CInputEvent(const CInputEvent&) = delete;
  CInputEvent& operator=(const CInputEvent&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_FAIL;
    *out = nullptr;
    // Only IUnknown and IEvent are answered, and both get the IEvent pointer.
    if (iid != IID_IUnknown && iid != IID_IEvent) return E_NOINTERFACE;
    *out = static_cast<IEvent*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refCount_); }
  ULONG Release() override {
    const int32_t count = --refCount_;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  HRESULT Raise() override { return CEventSystem::GetInstance()->Raise(this); }
  HRESULT GetId(uint32_t* id) override {
    if (!id) return E_FAIL;
    *id = id_;
    return S_OK;
  }
  HRESULT GetName(const char** name) override {
    if (!name) return E_FAIL;
    *name = name_.c_str();
    return S_OK;
  }
  // AddRef comes before Release, so passing the sender already held never lets its count reach
  // zero in between; null clears the sender.
  HRESULT SetSender(IUnknown* sender) override {
    if (sender) sender->AddRef();
    if (sender_) sender_->Release();
    sender_ = sender;
    return S_OK;
  }
  // The caller receives an added reference to release; with no sender it gets null and E_FAIL.
  HRESULT GetSender(IUnknown** out) override {
    if (!out) return E_FAIL;
    if (sender_) sender_->AddRef();
    *out = sender_;
    return sender_ ? S_OK : E_FAIL;
  }

 private:
  std::string name_;
  uint32_t id_;
  int32_t refCount_ = 1;
  IUnknown* sender_ = nullptr;
};

class CKeyEvent final : public CInputEvent<IKeyEvent> {
 public:
  CKeyEvent(const char* name, uint32_t key) : CInputEvent(name), key_(key) {}
  HRESULT GetKey(uint32_t* key) override {
    if (!key) return E_FAIL;
    *key = key_;
    return S_OK;
  }

 private:
  uint32_t key_;
};

class CMouseEvent final : public CInputEvent<IMouseEvent> {
 public:
  CMouseEvent(const char* name, const MouseState& state, int32_t button)
      : CInputEvent(name), state_(state), button_(button) {}
  // Either out pointer may be null; E_FAIL only when both are.
  HRESULT GetMouseState(MouseState* state, int32_t* button) override {
    if (state) *state = state_;
    if (button) *button = button_;
    return state || button ? S_OK : E_FAIL;
  }

 private:
  MouseState state_;
  int32_t button_;
};
