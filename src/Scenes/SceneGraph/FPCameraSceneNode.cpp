/*
 * Moves and turns the first-person camera by editing the eye and the axes that CameraSceneNode
 * keeps. It writes position_ directly, so moves skip CameraSceneNode::SetPosition and its re-aim
 * at the target.
 */
#include "FPCameraSceneNode.h"

namespace KVR_Scenes {

FPCameraSceneNode::FPCameraSceneNode(const char* name, SceneContext* context)
    : CameraSceneNode(name, context, OBJECT_TYPE_FP_CAMERA) {}

void* FPCameraSceneNode::FindInterface(REFIID iid) {
  if (iid == IID_IFPCameraSceneNode) return static_cast<IFPCameraSceneNode*>(this);
  return CameraSceneNode::FindInterface(iid);
}

HRESULT FPCameraSceneNode::MoveEye(const Vector4& along, float amount) {
  const float length = along.Length();
  if (length == 0.0f) return S_OK;
  Vector4 step;
  // The direction is normalised first, so amount is the distance moved: along (3, 0, 4) with
  // amount 10 steps by (6, 0, 8).
  Vector4::Scaled(step, along, amount / length);
  eye_.Set(eye_.x + step.x, eye_.y + step.y, eye_.z + step.z, eye_.w);
  position_ = eye_;
  return S_OK;
}

HRESULT FPCameraSceneNode::MoveRight(float amount) {
  return MoveEye(Vector4(right_.x, 0.0f, right_.z, 0.0f), amount);
}

// Once normalised, (0, up.y, 0) points straight up, or straight down when up.y is negative; amount
// alone sets the distance.
HRESULT FPCameraSceneNode::MoveUp(float amount) { return MoveEye(Vector4(0.0f, up_.y, 0.0f, 0.0f), amount); }

HRESULT FPCameraSceneNode::MoveBack(float amount) {
  // zAxis points away from the view direction, so a positive amount steps backwards.
  return MoveEye(Vector4(zAxis_.x, 0.0f, zAxis_.z, 0.0f), amount);
}

// Adds the Euler angles of a turn to the node's own.
static void AddAngles(Vector4& rotation, const Matrix4& turn) {
  Vector4 angles;
  turn.GetEulerAngles(angles);
  rotation.x += angles.x, rotation.y += angles.y, rotation.z += angles.z;
  rotation.w = 1.0f;
}

HRESULT FPCameraSceneNode::Pitch(float angle) {
  Matrix4 r;
  Matrix4::RotationAxis(r, right_, -angle);
  up_.TransformInPlace(r);
  zAxis_.TransformInPlace(r);
  Matrix4 turn;
  // The stored angles get a turn of +angle about the world x axis, while the axes turn by -angle
  // about right.
  AddAngles(rotation_, Matrix4::RotationAxis(turn, Vector4(1.0f, 0.0f, 0.0f, 1.0f), angle));
  return S_OK;
}

HRESULT FPCameraSceneNode::Yaw(float angle) {
  Matrix4 r;
  Matrix4::RotationAxis(r, Vector4(0.0f, 1.0f, 0.0f, 1.0f), -angle);
  right_.TransformInPlace(r);
  zAxis_.TransformInPlace(r);
  AddAngles(rotation_, r);
  return S_OK;
}

HRESULT FPCameraSceneNode::Roll(float angle) {
  Matrix4 r;
  // Roll leaves rotation_ unchanged.
  Matrix4::RotationAxis(r, zAxis_, angle);
  right_.TransformInPlace(r);
  up_.TransformInPlace(r);
  return S_OK;
}

}  // namespace KVR_Scenes
