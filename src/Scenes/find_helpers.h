// Lookups of the 2D, GUI and scene registries: identity is the name id, so the first object in
// order whose CRC-32 matches wins. Any container of IKVRObject pointers (list or vector).
#pragma once

#include <algorithm>

#include <IKVRObject.h>
#include <crc32.h>

namespace KVR_Scenes {

template <class Container>
typename Container::iterator FindByID(Container& objects, uint32_t id) {
  return std::find_if(objects.begin(), objects.end(), [id](IKVRObject* object) {
    int objectId = 0;
    object->GetID(&objectId);
    return static_cast<uint32_t>(objectId) == id;
  });
}

template <class Container>
typename Container::iterator FindByName(Container& objects, const char* name) {
  return FindByID(objects, CalcCRC32(name));
}

}  // namespace KVR_Scenes
