/*
 * A camera that stays aimed at its parent. Update refreshes the target and rebuilds the transform,
 * view and frustum. The move and turn calls change position_ and apply it at once.
 */
#include "ModelViewCameraSceneNode.h"

namespace KVR_Scenes {

ModelViewCameraSceneNode::ModelViewCameraSceneNode(const char* name, SceneContext* context)
    : CameraSceneNode(name, context, OBJECT_TYPE_MODEL_VIEW_CAMERA) {}

void* ModelViewCameraSceneNode::FindInterface(REFIID iid) {
  if (iid == IID_IModelViewCameraSceneNode) return static_cast<IModelViewCameraSceneNode*>(this);
  return CameraSceneNode::FindInterface(iid);
}

HRESULT ModelViewCameraSceneNode::Update(float dt) {
  (void)dt;
  // Without a parent, the last target stays.
  if (parent_ != nullptr) parent_->GetWorldPosition(&target_);
  LookAt(&target_);
  UpdateTransform();
  RebuildView();
  RebuildFrustum();
  return S_OK;
}

HRESULT ModelViewCameraSceneNode::Move(const Vector4& along, float amount) {
  const float length = along.Length();
  if (length == 0.0f) return S_OK;
  // Scaling by amount over length moves exactly amount units, whatever the axis length. Example:
  // along (0, 3, 4) with amount 10 gives s = 2 and a step of (0, 6, 8). A zero axis is a no-op
  // that still succeeds.
  const float s = amount / length;
  position_.Set(position_.x + along.x * s, position_.y + along.y * s, position_.z + along.z * s, position_.w);
  return UpdateTransform();
}

HRESULT ModelViewCameraSceneNode::Orbit(const Vector4& axis, float angle) {
  Matrix4 r;
  position_.TransformInPlace(Matrix4::RotationAxis(r, axis, angle));
  return UpdateTransform();
}

HRESULT ModelViewCameraSceneNode::MoveRight(float amount) { return Move(right_, amount); }
HRESULT ModelViewCameraSceneNode::MoveUp(float amount) { return Move(up_, amount); }
HRESULT ModelViewCameraSceneNode::MoveBack(float amount) { return Move(zAxis_, amount); }
HRESULT ModelViewCameraSceneNode::Pitch(float angle) { return Orbit(right_, angle); }
HRESULT ModelViewCameraSceneNode::Yaw(float angle) { return Orbit(up_, angle); }
HRESULT ModelViewCameraSceneNode::Roll(float angle) { return Orbit(zAxis_, angle); }

}  // namespace KVR_Scenes
