// The range tests of the light passes: which boxes a point light's range sphere touches (leaning
// towards touching for anything not finite) and the viewport rectangle that holds the sphere.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/light_reach.h"

namespace {

AxisAlignedBox UnitBox(float x) {
  AxisAlignedBox box;
  box.minimum[0] = x - 0.5f, box.minimum[1] = box.minimum[2] = -0.5f;
  box.maximum[0] = x + 0.5f, box.maximum[1] = box.maximum[2] = 0.5f;
  box.valid = true;
  return box;
}

TEST(LightReach, SphereAgainstBoxes) {
  const std::vector<AxisAlignedBox> boxes = {UnitBox(0), UnitBox(10)};
  const struct {
    D3DXVECTOR3 centre;
    float radius;
    bool touches;
  } cases[] = {
      {{3, 0, 0}, 2.4f, false},         // 2.5 from the nearer box
      {{3, 0, 0}, 2.5f, true},          // exactly at its range: lit, as the shader's test
      {{5, 0, 0}, 4.6f, true},          // reaches the second box
      {{0, 3, 3}, 2.0f, false},         // the corner region: sqrt(2 x 2.5^2) away
      {{3, 0, 0}, HUGE_VALF, true},     // unlimited range
      {{3, 0, 0}, -2.6f, true},         // the shader squares the range
      {{3, 0, 0}, NAN, true},           // the shader's test then lights
      {{NAN, 0, 0}, 1.0f, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SphereTouchesAny(c.centre, c.radius, boxes), c.touches) << c.centre.x << " " << c.radius;
  EXPECT_FALSE(SphereTouchesAny(D3DXVECTOR3(0, 0, 0), 1, {}));
  AxisAlignedBox unknown;  // not valid: an instance of unknown extent
  EXPECT_TRUE(SphereTouchesAny(D3DXVECTOR3(100, 0, 0), 1, {unknown}));
}

TEST(LightReach, ScreenRectangleOfTheSphere) {
  // Orthographic, 10 pixels a unit on an 800 x 600 viewport looking down -z.
  D3DXMATRIX view, projection, viewProjection;
  const D3DXVECTOR3 eye(0, 0, 50), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  D3DXMatrixOrthoRH(&projection, 80, 60, 1, 100);
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  const D3DVIEWPORT9 viewport = {0, 0, 800, 600, 0, 1};
  RECT rect = {};
  ASSERT_TRUE(SphereScreenRect(D3DXVECTOR3(0, 0, 0), 5, viewProjection, viewport, rect));
  EXPECT_EQ(rect.left, 349);
  EXPECT_EQ(rect.right, 451);
  EXPECT_EQ(rect.top, 249);
  EXPECT_EQ(rect.bottom, 351);
  // Clamped to the viewport, and empty off it.
  ASSERT_TRUE(SphereScreenRect(D3DXVECTOR3(-38, 0, 0), 5, viewProjection, viewport, rect));
  EXPECT_EQ(rect.left, 0);
  ASSERT_TRUE(SphereScreenRect(D3DXVECTOR3(100, 0, 0), 5, viewProjection, viewport, rect));
  EXPECT_GE(rect.left, rect.right);
  // Not finite: the whole viewport.
  EXPECT_FALSE(SphereScreenRect(D3DXVECTOR3(0, 0, 0), HUGE_VALF, viewProjection, viewport, rect));
  EXPECT_FALSE(SphereScreenRect(D3DXVECTOR3(NAN, 0, 0), 1, viewProjection, viewport, rect));
  // A sphere that reaches the camera's plane in a perspective view: the whole viewport.
  D3DXMatrixPerspectiveFovRH(&projection, 0.8f, 800.0f / 600.0f, 1, 100);
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  EXPECT_FALSE(SphereScreenRect(D3DXVECTOR3(0, 0, 45), 6, viewProjection, viewport, rect));
  EXPECT_TRUE(SphereScreenRect(D3DXVECTOR3(0, 0, 0), 6, viewProjection, viewport, rect));
}

}  // namespace
