// The device-free box operations: the clip-volume test and re-fitting through matrices.
#include "AABB.h"

namespace {

// Bit k of i picks maximum or minimum on axis k: i = 5 (binary 101) is (max x, min y, max z).
void Corners(const AxisAlignedBox& box, D3DXVECTOR3 (&corners)[8]) {
  for (int i = 0; i < 8; ++i)
    corners[i] = D3DXVECTOR3((i & 1) ? box.maximum[0] : box.minimum[0], (i & 2) ? box.maximum[1] : box.minimum[1],
                             (i & 4) ? box.maximum[2] : box.minimum[2]);
}

}  // namespace

bool IsBoxOutsideFrustum(const AxisAlignedBox& box, const D3DXMATRIX& modelToClip) {
  // An invalid box is never reported outside, so it is never culled.
  if (!box.valid) return false;
  D3DXVECTOR3 corners[8];
  Corners(box, corners);
  D3DXVECTOR4 points[8];
  for (int i = 0; i < 8; ++i) points[i] = D3DXVECTOR4(corners[i].x, corners[i].y, corners[i].z, 1.0f);
  // Transformed to clip space without the divide by w, so corners behind the camera keep their
  // signs in the tests.
  D3DXVec4TransformArray(points, sizeof(D3DXVECTOR4), points, sizeof(D3DXVECTOR4), &modelToClip, 8);
  // One bit per boundary: left, right, bottom, top, near, far. Outside when a bit is set in all.
  unsigned all = 0x3F;
  for (const D3DXVECTOR4& p : points) {
    unsigned out = 0;
    if (p.x < -p.w) out |= 1;
    if (p.x > p.w) out |= 2;
    if (p.y < -p.w) out |= 4;
    if (p.y > p.w) out |= 8;
    // Direct3D depth runs 0..w, so the near test is z < 0, not z < -w.
    if (p.z < 0) out |= 16;
    if (p.z > p.w) out |= 32;
    // Example: one corner only left of the volume and the rest only right of it leave all = 1 & 2
    // = 0, so the box is kept.
    all &= out;
  }
  return all != 0;
}

void TransformBox(std::initializer_list<const D3DXMATRIX*> matrices, AxisAlignedBox& box) {
  if (!box.valid) return;
  D3DXVECTOR3 corners[8];
  Corners(box, corners);
  for (const D3DXMATRIX* matrix : matrices)
    D3DXVec3TransformCoordArray(corners, sizeof(D3DXVECTOR3), corners, sizeof(D3DXVECTOR3), matrix, 8);
  D3DXVECTOR3 minimum, maximum;
  if (FAILED(D3DXComputeBoundingBox(corners, 8, sizeof(D3DXVECTOR3), &minimum, &maximum))) {
    box.valid = false;
    return;
  }
  box.minimum[0] = minimum.x, box.minimum[1] = minimum.y, box.minimum[2] = minimum.z;
  box.maximum[0] = maximum.x, box.maximum[1] = maximum.y, box.maximum[2] = maximum.z;
}

void TransformBoxByMatrix(const D3DXMATRIX* matrix, AxisAlignedBox& box) { TransformBox({matrix}, box); }
