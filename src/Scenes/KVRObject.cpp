#include "KVRObject.h"

#include <crc32.h>

namespace KVR_Scenes {

KVRObject::KVRObject(const char* name, int32_t type) : name_(name != nullptr ? name : ""), type_(type) { UpdateID(); }

uint32_t KVRObject::UpdateID() { return id_ = CalcCRC32(name_.c_str()); }

}  // namespace KVR_Scenes
