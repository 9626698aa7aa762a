/*
 * The shared object base. It keeps the name, the type and an id that is recomputed as the CRC-32
 * of the name each time the name is assigned, and it implements the IKVRObject slots.
 */
#include "KVRObject.h"

#include <crc32.h>

namespace KVR_Scenes {

std::string NameOf(IKVRObject* object) {
  // A foreign object fails the cast and yields an empty name.
  const KVRObject* own = dynamic_cast<const KVRObject*>(object);
  return own != nullptr ? own->GetNameString() : std::string();
}

uint32_t IdOf(IKVRObject* object) {
  int id = 0;
  // id starts at 0, so a GetID that writes nothing yields 0.
  object->GetID(&id);
  return static_cast<uint32_t>(id);
}

// A null name becomes the empty string, and the id comes from that string.
KVRObject::KVRObject(const char* name, int32_t type) : name_(name != nullptr ? name : ""), type_(type) { UpdateID(); }

uint32_t KVRObject::UpdateID() { return id_ = CalcCRC32(name_.c_str()); }

HRESULT KVRObject::CopyNameTo(char* buffer) const {
  if (buffer == nullptr) return E_POINTER;
  name_.copy(buffer, name_.size());
  buffer[name_.size()] = '\0';
  return S_OK;
}

HRESULT KVRObject::AssignName(const char* name) {
  name_ = name != nullptr ? name : "";
  UpdateID();
  return S_OK;
}

HRESULT KVRObject::WriteID(int* out) const {
  if (out == nullptr) return E_POINTER;
  *out = static_cast<int>(id_);
  return S_OK;
}

HRESULT KVRObject::WriteType(int* out) const {
  if (out == nullptr) return E_POINTER;
  *out = type_;
  return S_OK;
}

}  // namespace KVR_Scenes
