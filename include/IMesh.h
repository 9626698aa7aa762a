// A named mesh of the scenes plugin: a copy of a loaded mesh's geometry and its bounding box.
#pragma once

#include <IKVRObject.h>
#include <KVRMath.h>

inline constexpr IID IID_IMesh = {0xDB9C05D1, 0xC829, 0x4C17, {0xA8, 0xDE, 0x33, 0x4A, 0x8D, 0x4B, 0x63, 0xF1}};

struct IMesh : public IKVRObject {
  virtual HRESULT GetBoundingBox(KVR_Scenes::BoundingBox* out) = 0;
};
