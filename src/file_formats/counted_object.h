// Reference-count shapes shared by the plugin's classes. No class logs from its IUnknown operations.
#pragma once

#include <windows.h>

#include <Unknwn.h>

// *out = the object for IUnknown and its own interface (no reference added), E_NOINTERFACE otherwise.
template <class Interface>
HRESULT SelectOwnInterface(Interface* self, REFIID iid, REFIID own, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != own) return E_NOINTERFACE;
  *out = self;
  return S_OK;
}

// Interlocked count starting at 1, deleted when Release brings it to 0 or below; QueryInterface
// accepts IUnknown and the class's own interface and adds a reference.
template <class Interface, const IID& OwnIid>
class CountedObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    const HRESULT hr = SelectOwnInterface<Interface>(this, iid, OwnIid, out);
    if (hr == S_OK) AddRef();
    return hr;
  }
  ULONG AddRef() override { return InterlockedIncrement(&refCount_); }
  ULONG Release() override {
    const LONG count = InterlockedDecrement(&refCount_);
    if (count <= 0) {
      delete this;
      return 0;
    }
    return count;
  }

 protected:
  CountedObject() = default;
  virtual ~CountedObject() = default;

 private:
  volatile LONG refCount_ = 1;
};

// One owner: AddRef changes nothing, the first Release destroys the object, and QueryInterface
// hands the object out without a reference.
template <class Interface, const IID& OwnIid>
class SingleOwnerObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return SelectOwnInterface<Interface>(this, iid, OwnIid, out);
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    delete this;
    return 1;
  }

 protected:
  SingleOwnerObject() = default;
  virtual ~SingleOwnerObject() = default;
};
