// A camera node: a right-handed viewing frame (eye, axes, look-at target), a perspective
// projection and a six-plane view frustum (left, right, top, bottom, near, far). The view and
// frustum follow the axes at each Update; SetProjection rebuilds the projection at once.
#pragma once

#include <ISceneNode.h>

inline constexpr IID IID_ICameraSceneNode = {
    0xC897257E, 0x78CB, 0x4BC5, {0x8E, 0xF2, 0xC5, 0xD9, 0x1C, 0x57, 0x38, 0x34}};

struct ICameraSceneNode : public virtual ISceneNode {
  virtual HRESULT SetProjection(float fov, float aspect, float zNear, float zFar) = 0;
  virtual HRESULT GetFov(float* out) = 0;
  virtual HRESULT GetAspect(float* out) = 0;
  virtual HRESULT GetNear(float* out) = 0;
  virtual HRESULT GetFar(float* out) = 0;
  // Aims the camera upright at the target; a target at the eye is only stored, one straight
  // above or below keeps the right axis.
  virtual HRESULT LookAt(const KVR_Scenes::Vector4* target) = 0;
  virtual HRESULT GetZAxis(KVR_Scenes::Vector4* out) = 0;  // from the target to the eye
  virtual HRESULT SetUpVector(const KVR_Scenes::Vector4* up) = 0;
  virtual HRESULT GetUpVector(KVR_Scenes::Vector4* out) = 0;
  virtual HRESULT GetRightVector(KVR_Scenes::Vector4* out) = 0;
  virtual HRESULT GetViewMatrix(KVR_Scenes::Matrix4* out) = 0;
  virtual HRESULT GetInverseViewMatrix(KVR_Scenes::Matrix4* out) = 0;
  virtual HRESULT GetProjectionMatrix(KVR_Scenes::Matrix4* out) = 0;
  // 0 inside, E_FAIL outside. A box is outside only when all corners lie more than 5 units
  // outside one plane.
  virtual HRESULT IsPointInFrustum(const KVR_Scenes::Vector4* point) = 0;
  virtual HRESULT IsSphereInFrustum(const KVR_Scenes::Vector4* centre, float radius) = 0;
  virtual HRESULT IsBoxInFrustum(const KVR_Scenes::BoundingBox* box) = 0;
};
