// PositionAnimator: moves a node to its tracker's point at each Animate.
#pragma once

#include <IPositionAnimator.h>

#include "Animator.h"

namespace KVR_Scenes {

class PositionAnimator : public Animator<IPositionAnimator, OBJECT_TYPE_POSITION_ANIMATOR, IID_IPositionAnimator> {
 public:
  explicit PositionAnimator(const char* name) : Animator(name) {}

  // 0 whatever the node answers; a camera re-aims at its stored target.
  HRESULT Animate(ISceneNode* node, float dt) override;
};

}  // namespace KVR_Scenes
