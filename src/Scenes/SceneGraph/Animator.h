// The part that every animator shares: the tracker it holds (one reference) and the first steps
// of Animate, which advance that tracker and read its new point.
#pragma once

#include <IAnimator.h>
#include <ITracker.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

enum : int32_t {
  OBJECT_TYPE_POSITION_ANIMATOR = 25,
  OBJECT_TYPE_LOOK_ANIMATOR = 26,
};

template <class Interface, int32_t type, const IID& id>
class Animator : public KVRObjectImpl<Interface, Counting::Counted, IID_IAnimator, id> {
 public:
  explicit Animator(const char* name) : KVRObjectImpl<Interface, Counting::Counted, IID_IAnimator, id>(name, type) {}
  ~Animator() override {
    if (tracker_ != nullptr) tracker_->Release();
  }

  // The query's result; a failed query leaves no tracker held.
  HRESULT SetTracker(IUnknown* tracker) override {
    if (tracker == nullptr) return E_FAIL;
    ITracker* found = nullptr;
    const HRESULT result = tracker->QueryInterface(IID_ITracker, reinterpret_cast<void**>(&found));
    if (FAILED(result)) found = nullptr;
    if (tracker_ != nullptr) tracker_->Release();
    tracker_ = found;
    return result;
  }

 protected:
  // Advances the tracker by dt and gives its new point; E_FAIL without a tracker or node.
  HRESULT NextPoint(ISceneNode* node, float dt, Vector4* point) {
    if (tracker_ == nullptr || node == nullptr) return E_FAIL;
    tracker_->Advance(dt);
    return tracker_->GetPosition(point);
  }

  ITracker* tracker_ = nullptr;
};

}  // namespace KVR_Scenes
