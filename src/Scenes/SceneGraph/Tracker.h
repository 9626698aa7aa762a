// The part that every tracker shares: the current point, (0, 0, 0, 1) until the first Advance,
// and the signed speed that scales each time step.
#pragma once

#include <ITracker.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

enum : int32_t {
  OBJECT_TYPE_SPLINE_TRACKER = 23,
  OBJECT_TYPE_CIRCLE_TRACKER = 24,
};

template <class Interface, int32_t type, const IID& id>
class Tracker : public KVRObjectImpl<Interface, Counting::Counted, IID_ITracker, id> {
 public:
  explicit Tracker(const char* name) : KVRObjectImpl<Interface, Counting::Counted, IID_ITracker, id>(name, type) {}

  HRESULT GetPosition(Vector4* out) override {
    if (out == nullptr) return E_FAIL;
    *out = position_;
    return S_OK;
  }
  HRESULT SetSpeed(float speed) override {
    speed_ = speed;
    return S_OK;
  }

 protected:
  Vector4 position_{0.0f, 0.0f, 0.0f, 1.0f};
  float speed_ = 1.0f;
};

}  // namespace KVR_Scenes
