/*
 * Moves the node to the tracker's next point; a failed step leaves it.
 */
#include "PositionAnimator.h"

namespace KVR_Scenes {

HRESULT PositionAnimator::Animate(ISceneNode* node, float dt) {
  Vector4 point;
  if (FAILED(NextPoint(node, dt, &point))) return E_FAIL;
  node->SetPosition(&point);
  return S_OK;
}

}  // namespace KVR_Scenes
