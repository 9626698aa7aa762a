// The base of every object the scenes plugin hands out by interface: a reference count (1 at
// construction), a name, its CRC-32 id and an ObjectType code. KVRObjectImpl joins it to one
// interface chain and answers IUnknown, IKVRObject and the chain's ids with that one interface.
#pragma once

#include <atomic>
#include <string>

#include <IKVRObject.h>

#include "module.h"

namespace KVR_Scenes {

enum ObjectType : int32_t {
  OBJECT_TYPE_BASE = 0,
  OBJECT_TYPE_TEXTURE = 1,
  OBJECT_TYPE_MATERIAL = 2,
  OBJECT_TYPE_MESH = 3,
  OBJECT_TYPE_FONT = 4,
  OBJECT_TYPE_VECTOR = 5,
  OBJECT_TYPE_EMITTER = 6,
  OBJECT_TYPE_SPRITE = 8,
  OBJECT_TYPE_SPRITE_EX = 9,
  OBJECT_TYPE_MANAGER_2D = 10,
  OBJECT_TYPE_EMITTER_2D = 11,
  OBJECT_TYPE_GUI_MANAGER = 37,
};

class KVRObject {
 public:
  KVRObject(const char* name, int32_t type);
  virtual ~KVRObject() = default;
  KVRObject(const KVRObject&) = delete;
  KVRObject& operator=(const KVRObject&) = delete;

  const std::string& GetNameString() const { return name_; }
  uint32_t GetIDValue() const { return id_; }
  int32_t GetTypeValue() const { return type_; }

 protected:
  uint32_t UpdateID();

  // The counting IUnknown slots, shared by every implementation of them: one reference more, and
  // one less, 0 when that was the last (the caller then destroys the object).
  ULONG CountUp() { return static_cast<ULONG>(++refCount_); }
  ULONG CountDown() {
    const int32_t count = --refCount_;
    return count < 1 ? 0 : static_cast<ULONG>(count);
  }

  // The IKVRObject slots, shared by every implementation of them.
  HRESULT CopyNameTo(char* buffer) const;
  HRESULT AssignName(const char* name);
  HRESULT WriteID(int* out) const;
  HRESULT WriteType(int* out) const;

  std::atomic<int32_t> refCount_{1};
  std::string name_;
  int32_t type_;
  uint32_t id_ = 0;
};

// The name of a plugin object as the caller gave it, for messages; empty for a foreign object.
std::string NameOf(IKVRObject* object);
// The name id of an object.
uint32_t IdOf(IKVRObject* object);

// QueryInterface's answer: the interface found (null: none) with a reference for the caller, or
// the plugin's failure entry.
template <class Object>
HRESULT HandOutInterface(Object* object, void* found, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = found;
  if (found != nullptr) {
    object->AddRef();
    return S_OK;
  }
  KVR_LOG_ENTRY("Failed to query interface.", LOG_ERROR);
  return E_NOINTERFACE;
}

// Counted objects are destroyed by the Release that brings the count below 1; uncounted ones
// (the process-wide managers) answer AddRef and Release with 1 and are destroyed by their owner.
enum class Counting { Counted, Uncounted };

template <class Interface, Counting counting, const IID&... ids>
class KVRObjectImpl : public Interface, public KVRObject {
 public:
  KVRObjectImpl(const char* name, int32_t type) : KVRObject(name, type) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    const bool answered = iid == IID_IUnknown || iid == IID_IKVRObject || ((iid == ids) || ...);
    return HandOutInterface(this, answered ? static_cast<Interface*>(this) : nullptr, out);
  }
  ULONG AddRef() override {
    if constexpr (counting == Counting::Uncounted) return 1;
    return CountUp();
  }
  ULONG Release() override {
    if constexpr (counting == Counting::Uncounted) return 1;
    const ULONG count = CountDown();
    if (count == 0) delete this;
    return count;
  }

  HRESULT GetName(char* buffer) override { return CopyNameTo(buffer); }
  HRESULT SetName(const char* name) override { return AssignName(name); }
  HRESULT GetID(int* out) override { return WriteID(out); }
  HRESULT GetType(int* out) override { return WriteType(out); }
};

}  // namespace KVR_Scenes
