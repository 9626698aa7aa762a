/*
 * Aims a camera node at the tracker's next point, and queries the camera interface again only when
 * the node being animated changes.
 */
#include "LookAnimator.h"

namespace KVR_Scenes {

LookAnimator::~LookAnimator() {
  if (camera_ != nullptr) camera_->Release();
}

HRESULT LookAnimator::Animate(ISceneNode* node, float dt) {
  Vector4 target;
  if (FAILED(NextPoint(node, dt, &target))) return E_FAIL;
  int heldId = 0, nodeId = 0;
  if (camera_ != nullptr) camera_->GetID(&heldId);
  node->GetID(&nodeId);
  // Name ids are compared, not pointers. The held reference is dropped before the new query, so a
  // failed query leaves nothing held.
  if (camera_ == nullptr || heldId != nodeId) {
    if (camera_ != nullptr) camera_->Release();
    camera_ = nullptr;
    if (FAILED(node->QueryInterface(IID_ICameraSceneNode, reinterpret_cast<void**>(&camera_))) || camera_ == nullptr) {
      camera_ = nullptr;
      KVR_LOG_ENTRY("LookAnimator: failed to query camera interface from **" + NameOf(node) + "** scene node.",
                    LOG_ERROR);
      return E_FAIL;
    }
  }
  camera_->LookAt(&target);
  return S_OK;
}

}  // namespace KVR_Scenes
