// LookAnimator: aims a camera node at its tracker's point at each Animate. It holds the camera
// interface of the node it last animated (one reference) and queries again only for a node of
// another name id; a node that is no camera is logged and refused at every call.
#pragma once

#include <ICameraSceneNode.h>
#include <ILookAnimator.h>

#include "Animator.h"

namespace KVR_Scenes {

class LookAnimator : public Animator<ILookAnimator, OBJECT_TYPE_LOOK_ANIMATOR, IID_ILookAnimator> {
 public:
  explicit LookAnimator(const char* name) : Animator(name) {}
  ~LookAnimator() override;

  HRESULT Animate(ISceneNode* node, float dt) override;

 private:
  ICameraSceneNode* camera_ = nullptr;
};

}  // namespace KVR_Scenes
