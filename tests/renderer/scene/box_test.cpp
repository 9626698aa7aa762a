// The device-free box operations: the clip-volume test per boundary, and re-fitting through
// matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/AABB.h"

namespace {

AxisAlignedBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  AxisAlignedBox box;
  box.minimum[0] = x0, box.minimum[1] = y0, box.minimum[2] = z0;
  box.maximum[0] = x1, box.maximum[1] = y1, box.maximum[2] = z1;
  box.valid = true;
  return box;
}

// A camera at the origin looking down -z, 90 degrees, near 1, far 10.
D3DXMATRIX Camera() {
  D3DXMATRIX view, projection, both;
  const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, -1), up(0, 1, 0);
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovRH(&projection, 1.5707964f, 1.0f, 1.0f, 10.0f);
  D3DXMatrixMultiply(&both, &view, &projection);
  return both;
}

TEST(Boxes, OutsideFrustumPerBoundary) {
  struct Case {
    const char* name;
    AxisAlignedBox box;
    bool outside;
  };
  AxisAlignedBox invalid = Box(100, 100, 100, 101, 101, 101);
  invalid.valid = false;
  const Case cases[] = {
      {"in front", Box(-1, -1, -5, 1, 1, -4), false},
      {"behind the camera", Box(-1, -1, 2, 1, 1, 3), true},
      {"straddling the near plane", Box(-0.1f, -0.1f, -2, 0.1f, 0.1f, -0.5f), false},
      {"between near plane and eye", Box(-0.1f, -0.1f, -0.9f, 0.1f, 0.1f, -0.5f), true},
      {"beyond the far plane", Box(-1, -1, -30, 1, 1, -20), true},
      {"left of the view", Box(-20, -1, -5, -10, 1, -4), true},
      {"right of the view", Box(10, -1, -5, 20, 1, -4), true},
      {"above the view", Box(-1, 10, -5, 1, 20, -4), true},
      {"below the view", Box(-1, -20, -5, 1, -10, -4), true},
      {"containing the camera", Box(-50, -50, -50, 50, 50, 50), false},
      {"not valid", invalid, false},
  };
  const D3DXMATRIX camera = Camera();
  for (const Case& c : cases) EXPECT_EQ(IsBoxOutsideFrustum(c.box, camera), c.outside) << c.name;

  // A thin box turned 45 degrees about z, passing by the top-left corner of the view at depth 5
  // from (-10, 2) to (-2, 10): its corners lie beyond the left boundary or beyond the top one,
  // none beyond both. It misses the view, yet no single boundary has all eight: not outside.
  D3DXMATRIX turn, place, model, modelToClip;
  D3DXMatrixRotationZ(&turn, 3.14159265f / 4);
  D3DXMatrixTranslation(&place, -6, 6, -5);
  D3DXMatrixMultiply(&model, &turn, &place);
  D3DXMatrixMultiply(&modelToClip, &model, &camera);
  const float reach = 4 * std::sqrt(2.0f);
  EXPECT_FALSE(IsBoxOutsideFrustum(Box(-reach, -0.1f, -0.1f, reach, 0.1f, 0.1f), modelToClip));
  // Moved further out along the same diagonal it lies beyond the top boundary as a whole.
  D3DXMatrixTranslation(&place, -6, 16, -5);
  D3DXMatrixMultiply(&model, &turn, &place);
  D3DXMatrixMultiply(&modelToClip, &model, &camera);
  EXPECT_TRUE(IsBoxOutsideFrustum(Box(-reach, -0.1f, -0.1f, reach, 0.1f, 0.1f), modelToClip));
}

TEST(Boxes, TransformBox) {
  D3DXMATRIX identity, rotation, translation;
  D3DXMatrixIdentity(&identity);
  D3DXMatrixRotationY(&rotation, 3.14159265f / 4);
  D3DXMatrixTranslation(&translation, 1, 2, 3);

  AxisAlignedBox box = Box(-1, -2, -3, 4, 5, 6);
  TransformBoxByMatrix(&identity, box);
  EXPECT_TRUE(box.valid);
  const AxisAlignedBox same = Box(-1, -2, -3, 4, 5, 6);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(box.minimum[i], same.minimum[i]);
    EXPECT_EQ(box.maximum[i], same.maximum[i]);
  }

  // The unit cube turned by 45 degrees about y: x and z reach sqrt(2)/2, y unchanged.
  AxisAlignedBox cube = Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
  TransformBox({&rotation}, cube);
  const float half = std::sqrt(2.0f) / 2;
  EXPECT_NEAR(cube.minimum[0], -half, 1e-6);
  EXPECT_NEAR(cube.maximum[0], half, 1e-6);
  EXPECT_NEAR(cube.minimum[2], -half, 1e-6);
  EXPECT_NEAR(cube.maximum[2], half, 1e-6);
  EXPECT_NEAR(cube.minimum[1], -0.5f, 1e-6);
  EXPECT_NEAR(cube.maximum[1], 0.5f, 1e-6);

  // A chain applies in order.
  AxisAlignedBox moved = Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
  TransformBox({&rotation, &translation}, moved);
  EXPECT_NEAR(moved.minimum[0], 1 - half, 1e-6);
  EXPECT_NEAR(moved.maximum[1], 2.5f, 1e-6);
  EXPECT_NEAR(moved.maximum[2], 3 + half, 1e-6);

  // A box that is not valid is left as it is; a transform to non-finite points invalidates.
  AxisAlignedBox invalid = Box(1, 1, 1, 2, 2, 2);
  invalid.valid = false;
  TransformBox({&translation}, invalid);
  EXPECT_FALSE(invalid.valid);
  EXPECT_EQ(invalid.minimum[0], 1.0f);
  D3DXMATRIX collapse;
  D3DXMatrixIdentity(&collapse);
  collapse._44 = 0;  // w = 0 for every point: the divide yields no finite corner
  AxisAlignedBox lost = Box(1, 1, 1, 2, 2, 2);
  TransformBox({&collapse}, lost);
  EXPECT_FALSE(lost.valid);
  // Only the corners in the plane z = 0 reach w = 0 (w = z here), or a limit is not a number:
  // no box either.
  D3DXMATRIX perspective;
  D3DXMatrixIdentity(&perspective);
  perspective._34 = 1, perspective._44 = 0;
  AxisAlignedBox partly = Box(1, 1, 0, 2, 2, 1);
  TransformBox({&perspective}, partly);
  EXPECT_FALSE(partly.valid);
  AxisAlignedBox unknown = Box(1, 1, 1, 2, 2, std::nanf(""));
  TransformBox({&identity}, unknown);
  EXPECT_FALSE(unknown.valid);
}

}  // namespace
