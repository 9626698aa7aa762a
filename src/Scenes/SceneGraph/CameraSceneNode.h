// CameraSceneNode: the plain camera. Keeps an eye, three unit axes (the camera looks along
// -zAxis), a look-at target, a right-handed perspective projection and six frustum planes
// (left, right, top, bottom, near, far). The eye follows the node's world position; Update
// rebuilds the view, its inverse and the frustum from the axes. Degenerate aims are kept from
// dividing by zero: a target at the eye is only stored, one straight above or below keeps the
// right axis.
#pragma once

#include <ICameraSceneNode.h>

#include "SceneNode.h"

namespace KVR_Scenes {

class CameraSceneNode : public SceneNode, public virtual ICameraSceneNode {
 public:
  CameraSceneNode(const char* name, SceneContext* context, int32_t type = OBJECT_TYPE_CAMERA);

  HRESULT SetPosition(const Vector4* position) override;
  HRESULT Update(float dt) override;
  HRESULT UpdateTransform() override;

  HRESULT SetProjection(float fov, float aspect, float zNear, float zFar) override;
  HRESULT GetFov(float* out) override;
  HRESULT GetAspect(float* out) override;
  HRESULT GetNear(float* out) override;
  HRESULT GetFar(float* out) override;
  HRESULT LookAt(const Vector4* target) override;
  HRESULT GetZAxis(Vector4* out) override;
  HRESULT SetUpVector(const Vector4* up) override;
  HRESULT GetUpVector(Vector4* out) override;
  HRESULT GetRightVector(Vector4* out) override;
  HRESULT GetViewMatrix(Matrix4* out) override;
  HRESULT GetInverseViewMatrix(Matrix4* out) override;
  HRESULT GetProjectionMatrix(Matrix4* out) override;
  HRESULT IsPointInFrustum(const Vector4* point) override;
  HRESULT IsSphereInFrustum(const Vector4* centre, float radius) override;
  HRESULT IsBoxInFrustum(const BoundingBox* box) override;

 protected:
  void* FindInterface(REFIID iid) override;
  void BuildProjection();
  // Re-orthonormalises the axes and builds the view from them and the eye.
  void RebuildView();
  void RebuildFrustum();

  float fov_ = 0.785f;
  float aspect_ = 1.3333334f;
  float near_ = 0.01f;
  float far_ = 1500.0f;
  Vector4 eye_{0.0f, 10.0f, 0.0f, 1.0f};
  Vector4 zAxis_{0.0f, 0.0f, 1.0f, 1.0f};
  Vector4 up_{0.0f, 1.0f, 0.0f, 1.0f};
  Vector4 right_{1.0f, 0.0f, 0.0f, 1.0f};
  Matrix4 view_;
  Matrix4 projection_;
  Matrix4 inverseView_;
  Plane frustum_[6];
  Vector4 target_{0.0f, 10.0f, -1.0f, 1.0f};  // the point the default camera looks at
};

}  // namespace KVR_Scenes
