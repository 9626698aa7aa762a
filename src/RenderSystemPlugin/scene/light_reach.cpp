// The range tests of the light passes, in world space. The shader compares the squared distance
// with the squared range in view space; the small slack here covers the rounding between both.
#include "light_reach.h"

#include <algorithm>
#include <cmath>

bool SphereTouchesAny(const D3DXVECTOR3& centre, float radius, const std::vector<AxisAlignedBox>& boxes) {
  // Written so that a NaN anywhere counts as touching, as the shader's range test then lights.
  const float limit = radius * radius * 1.001f + 1e-6f;
  const float c[3] = {centre.x, centre.y, centre.z};
  for (const AxisAlignedBox& box : boxes) {
    if (!box.valid) return true;
    float distanceSquared = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const float below = box.minimum[axis] - c[axis], above = c[axis] - box.maximum[axis];
      const float outside = std::max(0.0f, std::max(below, above));
      distanceSquared += outside * outside;
    }
    if (!(distanceSquared > limit)) return true;
  }
  return false;
}

bool SphereScreenRect(const D3DXVECTOR3& centre, float radius, const D3DXMATRIX& viewProjection,
                      const D3DVIEWPORT9& viewport, RECT& rect) {
  const float r = std::fabs(radius);
  if (!std::isfinite(r) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
    return false;
  // The corners of the cube around the sphere: its projection holds the sphere's while every
  // corner lies in front of the camera.
  float left = HUGE_VALF, right = -HUGE_VALF, top = HUGE_VALF, bottom = -HUGE_VALF;
  for (int i = 0; i < 8; ++i) {
    const D3DXVECTOR4 corner(centre.x + (i & 1 ? r : -r), centre.y + (i & 2 ? r : -r), centre.z + (i & 4 ? r : -r), 1);
    D3DXVECTOR4 clip;
    D3DXVec4Transform(&clip, &corner, &viewProjection);
    if (!(clip.w > 1e-6f)) return false;
    const float x = viewport.X + (clip.x / clip.w + 1) * 0.5f * viewport.Width;
    const float y = viewport.Y + (1 - clip.y / clip.w) * 0.5f * viewport.Height;
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return false;
  // A pixel more on each side, then clamped to the viewport.
  const float x0 = float(viewport.X), y0 = float(viewport.Y);
  const float x1 = x0 + float(viewport.Width), y1 = y0 + float(viewport.Height);
  rect.left = LONG(std::clamp(std::floor(left) - 1, x0, x1));
  rect.right = LONG(std::clamp(std::ceil(right) + 1, x0, x1));
  rect.top = LONG(std::clamp(std::floor(top) - 1, y0, y1));
  rect.bottom = LONG(std::clamp(std::ceil(bottom) + 1, y0, y1));
  return true;
}
