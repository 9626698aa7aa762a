/*
 * Does the camera's maths. BuildProjection fills the projection from fov, aspect and the near and
 * far planes. RebuildView turns the three axes and the eye into the view matrix, and
 * RebuildFrustum derives six normalised planes from view times projection. LookAt, SetUpVector and
 * the first-person turns change only the axes; the view and the frustum follow at the next Update,
 * which first takes the eye from the node's world transform. SetProjection rebuilds only the
 * projection, so culling uses the old frustum until Update runs.
 */
#include "CameraSceneNode.h"

#include <cmath>

namespace KVR_Scenes {

CameraSceneNode::CameraSceneNode(const char* name, SceneContext* context, int32_t type)
    : SceneNode(name, context, type) {
  // The frustum reads view_, so the view must be built before it.
  BuildProjection();
  RebuildView();
  RebuildFrustum();
}

void* CameraSceneNode::FindInterface(REFIID iid) {
  if (iid == IID_ICameraSceneNode) return static_cast<ICameraSceneNode*>(this);
  return SceneNode::FindInterface(iid);
}

void CameraSceneNode::BuildProjection() {
  // With the default fov of 0.785, tan(0.3925) is about 0.414, so ys is about 2.414 and xs = ys /
  // 1.3333 is about 1.811.
  const float ys = static_cast<float>(1.0 / std::tan(static_cast<double>(fov_) / 2.0));
  const float xs = ys / aspect_;
  // In row-vector layout, view-space z maps to depth far * (z + near) / (near - far) over w = -z.
  // That gives 0 at z = -near and 1 at z = -far.
  const float rows[16] = {xs,   0.0f, 0.0f, 0.0f, 0.0f, ys, 0.0f, 0.0f, 0.0f, 0.0f, far_ / (near_ - far_), -1.0f,
                          0.0f, 0.0f, near_ * far_ / (near_ - far_), 0.0f};
  projection_.Set(rows);
}

void CameraSceneNode::RebuildView() {
  zAxis_.Normalize();
  // up is rebuilt from zAxis and right, then right from the new up and zAxis, so the three stay
  // perpendicular after turns.
  zAxis_.Cross(up_, right_).Normalize();
  up_.Cross(right_, zAxis_).Normalize();
  // The axes go in as columns, so a point times the view gives its coordinates along right, up and
  // zAxis. The last row subtracts the eye's coordinates, which puts the eye at the origin.
  const float rows[16] = {right_.x, up_.x, zAxis_.x, 0.0f,
                          right_.y, up_.y, zAxis_.y, 0.0f,
                          right_.z, up_.z, zAxis_.z, 0.0f,
                          -right_.Dot3(eye_), -up_.Dot3(eye_), -zAxis_.Dot3(eye_), 1.0f};
  view_.Set(rows);
}

void CameraSceneNode::RebuildFrustum() {
  view_.Inverse(inverseView_);
  // In double, from the projection's own values: the far plane's column 3 minus column 2
  // cancels to a few millionths, which single precision would place several units off.
  const double ys = 1.0 / std::tan(static_cast<double>(fov_) / 2.0), xs = ys / aspect_;
  const double depth = static_cast<double>(far_) / (static_cast<double>(near_) - far_);
  const double projection[4][4] = {{xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, depth, -1}, {0, 0, near_ * depth, 0}};
  double c[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      c[i][j] = 0.0;
      for (int k = 0; k < 4; ++k) c[i][j] += static_cast<double>(view_.At(i, k)) * projection[k][j];
    }
  // Each plane from column 3 plus or minus another column.
  const int columns[6] = {0, 0, 1, 1, 2, 2};
  const double signs[6] = {1.0, -1.0, -1.0, 1.0, 1.0, -1.0};
  for (int p = 0; p < 6; ++p) {
    const int j = columns[p];
    const double s = signs[p];
    // Rows 0 to 2 of the combined column give the normal and row 3 gives d. Dividing both by the
    // normal's length makes Distance return world units.
    const double n[3] = {c[0][3] + s * c[0][j], c[1][3] + s * c[1][j], c[2][3] + s * c[2][j]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    Plane& plane = frustum_[p];
    plane.normal.Set(static_cast<float>(n[0] / length), static_cast<float>(n[1] / length),
                     static_cast<float>(n[2] / length), 1.0f);
    plane.d = static_cast<float>((c[3][3] + s * c[3][j]) / length);
  }
}

HRESULT CameraSceneNode::UpdateTransform() {
  SceneNode::UpdateTransform();
  eye_.Set(world_.At(3, 0), world_.At(3, 1), world_.At(3, 2), 1.0f);
  return S_OK;
}

HRESULT CameraSceneNode::SetPosition(const Vector4* position) {
  const HRESULT placed = SceneNode::SetPosition(position);
  // Re-aims at the stored target, so moving the camera keeps it looking at the same point.
  const HRESULT aimed = LookAt(&target_);
  return placed + aimed < 0 ? E_FAIL : S_OK;
}

HRESULT CameraSceneNode::Update(float dt) {
  (void)dt;
  UpdateTransform();
  GetWorldPosition(&eye_);
  RebuildView();
  RebuildFrustum();
  return S_OK;
}

HRESULT CameraSceneNode::SetProjection(float fov, float aspect, float zNear, float zFar) {
  fov_ = fov, aspect_ = aspect, near_ = zNear, far_ = zFar;
  BuildProjection();
  return S_OK;
}

static HRESULT WriteFloat(float value, float* out) {
  if (out == nullptr) return E_FAIL;
  *out = value;
  return S_OK;
}

HRESULT CameraSceneNode::GetFov(float* out) { return WriteFloat(fov_, out); }
HRESULT CameraSceneNode::GetAspect(float* out) { return WriteFloat(aspect_, out); }
HRESULT CameraSceneNode::GetNear(float* out) { return WriteFloat(near_, out); }
HRESULT CameraSceneNode::GetFar(float* out) { return WriteFloat(far_, out); }

HRESULT CameraSceneNode::LookAt(const Vector4* target) {
  if (target == nullptr) return E_FAIL;
  target_ = *target;
  Vector4 toEye;
  Vector4::Difference(toEye, eye_, *target);
  // A target at the eye leaves the axes as they were, rather than normalising a zero vector.
  if (toEye.LengthSquared() == 0.0f) return S_OK;
  zAxis_ = toEye.Normalize();
  up_.Set(0.0f, 1.0f, 0.0f, 1.0f);
  Vector4 right;
  up_.Cross(right, zAxis_);
  if (right.LengthSquared() != 0.0f) right_ = right.Normalize();
  zAxis_.Cross(up_, right_).Normalize();
  const Vector4 d(-zAxis_.x, -zAxis_.y, -zAxis_.z, 0.0f);
  // Yaw comes from the view direction d as atan2(d.x, d.z). A camera looking along -z gets
  // atan2(0, -1) = pi.
  rotation_.y = static_cast<float>(std::atan2(static_cast<double>(d.x), static_cast<double>(d.z)));
  // Pitch is the angle of d from straight up, minus pi/2. A level look (d.y = 0) gives pi/2 - pi/2
  // = 0, and straight down gives pi - pi/2 = pi/2.
  rotation_.x = static_cast<float>(std::atan2(std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.z) * d.z),
                                              static_cast<double>(d.y))) -
                1.5707964f;
  return S_OK;
}

static HRESULT WriteVector(const Vector4& value, Vector4* out) {
  if (out == nullptr) return E_FAIL;
  *out = value;
  return S_OK;
}

static HRESULT WriteMatrix(const Matrix4& value, Matrix4* out) {
  if (out == nullptr) return E_FAIL;
  *out = value;
  return S_OK;
}

HRESULT CameraSceneNode::GetZAxis(Vector4* out) { return WriteVector(zAxis_, out); }

HRESULT CameraSceneNode::SetUpVector(const Vector4* up) {
  if (up == nullptr) return E_FAIL;
  // Only up and right change here. zAxis is kept, and the next RebuildView makes the three axes
  // perpendicular again.
  up_ = *up;
  up_.Normalize();
  up_.Cross(right_, zAxis_).Normalize();
  return S_OK;
}

HRESULT CameraSceneNode::GetUpVector(Vector4* out) { return WriteVector(up_, out); }
HRESULT CameraSceneNode::GetRightVector(Vector4* out) { return WriteVector(right_, out); }
HRESULT CameraSceneNode::GetViewMatrix(Matrix4* out) { return WriteMatrix(view_, out); }
HRESULT CameraSceneNode::GetInverseViewMatrix(Matrix4* out) { return WriteMatrix(inverseView_, out); }
HRESULT CameraSceneNode::GetProjectionMatrix(Matrix4* out) { return WriteMatrix(projection_, out); }

HRESULT CameraSceneNode::IsPointInFrustum(const Vector4* point) {
  if (point == nullptr) return E_FAIL;
  for (const Plane& plane : frustum_)
    if (plane.Distance(*point) < 0.0f) return E_FAIL;
  return S_OK;
}

HRESULT CameraSceneNode::IsSphereInFrustum(const Vector4* centre, float radius) {
  if (centre == nullptr) return E_FAIL;
  for (const Plane& plane : frustum_)
    if (plane.Distance(*centre) + radius < 0.0f) return E_FAIL;
  return S_OK;
}

HRESULT CameraSceneNode::IsBoxInFrustum(const BoundingBox* box) {
  if (box == nullptr) return E_FAIL;
  // A box is outside only when every corner lies more than this far outside one plane.
  constexpr float kMargin = 5.0f;
  for (const Plane& plane : frustum_) {
    bool anyInside = false;
    for (int corner = 0; corner < 8 && !anyInside; ++corner) {
      // The corner's three low bits pick max or min for x, y and z. Corner 5 (binary 101) is
      // (max.x, min.y, max.z).
      const Vector4 p((corner & 1) ? box->max.x : box->min.x, (corner & 2) ? box->max.y : box->min.y,
                      (corner & 4) ? box->max.z : box->min.z, 1.0f);
      anyInside = plane.Distance(p) >= -kMargin;
    }
    // The test is conservative: the box passes unless one single plane has all eight corners
    // beyond the margin.
    if (!anyInside) return E_FAIL;
  }
  return S_OK;
}

}  // namespace KVR_Scenes
