// The vector, matrix and 2D types, and the plugin's string helpers.
#include <gtest/gtest.h>

#include <cmath>

#include <KVRMath.h>

#include "string_utils.h"

using namespace KVR_Scenes;

namespace {

// Checks all 16 elements within the tolerance and reports the index of each one that fails.
void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Writes the values into m in the order given, so each group of four below reads as one row of
// m[0..15].
Matrix4 Rows(std::initializer_list<float> values) {
  Matrix4 m;
  int i = 0;
  for (float v : values) m.m[i++] = v;
  return m;
}

}  // namespace

// Normalize divides all four components, w included, by the length of x, y and z. For (3,0,4,1)
// that length is 5, giving (0.6, 0, 0.8, 0.2).
TEST(ScenesMath, VectorOperations) {
  Vector4 v(3, 0, 4, 1);
  v.Normalize();
  EXPECT_EQ(v.x, 0.6f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.8f);
  EXPECT_EQ(v.w, 0.2f);

  // A zero vector is divided by a length of 0, and 0/0 gives NaN rather than a zero vector.
  Vector4 zero(0, 0, 0, 0);
  zero.Normalize();
  EXPECT_TRUE(std::isnan(zero.x));

  // Cross uses only x, y and z: X cross Y gives +Z. The result's w is 1 whatever the inputs' w
  // values of 7 and 9.
  Vector4 cross;
  Vector4(1, 0, 0, 7).Cross(cross, Vector4(0, 1, 0, 9));
  EXPECT_EQ(cross.x, 0.0f);
  EXPECT_EQ(cross.y, 0.0f);
  EXPECT_EQ(cross.z, 1.0f);
  EXPECT_EQ(cross.w, 1.0f);

  // The translation adds (10,20,30) to a point with w 1, giving (11,22,33,1). A direction with w 0
  // comes through TransformInPlace unchanged.
  Matrix4 t;
  Matrix4::Translation(t, Vector4(10, 20, 30, 1));
  Vector4 p;
  Vector4::Transform(p, Vector4(1, 2, 3, 1), t);
  EXPECT_EQ(p.x, 11.0f);
  EXPECT_EQ(p.y, 22.0f);
  EXPECT_EQ(p.z, 33.0f);
  EXPECT_EQ(p.w, 1.0f);
  Vector4 d(1, 2, 3, 0);
  d.TransformInPlace(t);
  EXPECT_EQ(d.x, 1.0f);
  EXPECT_EQ(d.z, 3.0f);
  EXPECT_EQ(d.w, 0.0f);
}

TEST(ScenesMath, InverseOfScaleAndTranslation) {
  // The scales 2, 4 and 8 sit on the diagonal and the translation 10, 20, 30 in the last row. The
  // inverse has 0.5, 0.25 and 0.125, and a translation of -10/2, -20/4 and -30/8 = -5, -5, -3.75.
  // All are exact in float, so EXPECT_EQ is used.
  const Matrix4 m = Rows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 10, 20, 30, 1});
  Matrix4 inverse;
  m.Inverse(inverse);
  const Matrix4 expected = Rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -5, -5, -3.75f, 1});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(inverse.m[i], expected.m[i]) << "element " << i;
}

TEST(ScenesMath, InverseSwapsPivotRowsAndKeepsSingularNaN) {
  // First column (0, 5, 0, 0): rows 0 and 1 are exchanged.
  const Matrix4 m = Rows({0, 1, 0, 0, 5, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
  // m times its inverse must be the identity within 1e-6, which checks that the row exchange was
  // undone.
  Matrix4 inverse, product, identity;
  m.Inverse(inverse);
  Matrix4::Multiply(product, m, inverse);
  ExpectMatrixNear(product, Matrix4::Identity(identity), 1e-6f);

  // The second row is all zero, so the matrix has no inverse. Inverse returns no error and leaves
  // at least one NaN or infinite element instead.
  const Matrix4 singular = Rows({1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  singular.Inverse(inverse);
  bool nonFinite = false;
  for (float e : inverse.m) nonFinite |= !std::isfinite(e);
  EXPECT_TRUE(nonFinite);
}

TEST(ScenesMath, EulerAnglesRoundTripAndGimbal) {
  Matrix4 r;
  Vector4 angles;
  // The negative X angle comes back wrapped by 2π: 6.2831853 - 0.5 ≈ 5.7831855. The angles 0.25
  // and 1.0 return unchanged, and w is set to 1.
  Matrix4::RotationEuler(r, -0.5f, 0.25f, 1.0f).GetEulerAngles(angles);
  EXPECT_NEAR(angles.x, 5.7831855f, 1e-6f);
  EXPECT_NEAR(angles.y, 0.25f, 1e-6f);
  EXPECT_NEAR(angles.z, 1.0f, 1e-6f);
  EXPECT_EQ(angles.w, 1.0f);

  // With Y at π/2 (1.5707964 in float), x and z cannot be told apart. x is reported as 0 and z
  // takes 0.2 - 0.3 = -0.1, wrapped to 2π - 0.1 ≈ 6.1831856.
  Matrix4::RotationEuler(r, 0.3f, 1.5707964f, 0.2f).GetEulerAngles(angles);
  EXPECT_EQ(angles.x, 0.0f);
  EXPECT_NEAR(angles.z, 6.1831856f, 1e-5f);
}

TEST(ScenesMath, AxisRotationOfUnitAxesIsTheEulerRotation) {
  const float a = 0.7f;
  Matrix4 axis, euler;
  // Axes of length 2 and 3 give the same matrices as unit axes, so RotationAxis normalises its
  // axis. Each single-axis rotation matches RotationEuler given that angle alone.
  ExpectMatrixNear(Matrix4::RotationAxis(axis, Vector4(2, 0, 0, 0), a), Matrix4::RotationEuler(euler, a, 0, 0), 1e-7f);
  ExpectMatrixNear(Matrix4::RotationAxis(axis, Vector4(0, 1, 0, 0), a), Matrix4::RotationEuler(euler, 0, a, 0), 1e-7f);
  ExpectMatrixNear(Matrix4::RotationAxis(axis, Vector4(0, 0, 3, 0), a), Matrix4::RotationEuler(euler, 0, 0, a), 1e-7f);
  // A positive angle about +Y turns +X towards -Z.
  Vector4 x;
  Vector4::Transform(x, Vector4(1, 0, 0, 1), Matrix4::RotationEuler(euler, 0, a, 0));
  EXPECT_LT(x.z, 0.0f);
}

TEST(ScenesMath, RectanglesAreInclusiveAndTestCorners) {
  // Contains counts the right and bottom edges as inside, so (10,10) and (0,10) are in and 11 or
  // -1 are out. GetSize gives right minus left, which is 10 and not 11.
  const Rect r(0, 0, 10, 10);
  EXPECT_TRUE(r.Contains(Point(10, 10)));
  EXPECT_TRUE(r.Contains(Point(0, 10)));
  EXPECT_FALSE(r.Contains(Point(11, 5)));
  EXPECT_FALSE(r.Contains(Point(-1, 0)));
  Point size;
  EXPECT_EQ(r.GetSize(size).x, 10);
  // Intersects looks for corners of one rectangle inside the other. In a plus shape neither bar
  // has a corner inside the other, so the result is false. Rectangles sharing only the corner
  // (10,10) intersect because edges are inclusive.
  EXPECT_FALSE(Rect(0, 4, 10, 6).Intersects(Rect(4, 0, 6, 10)));  // a plus shape
  EXPECT_TRUE(Rect(0, 0, 10, 10).Intersects(Rect(10, 10, 20, 20)));

  // MoveTo sets the top-left corner and keeps the width of 3 and height of 4: (5,5,8,9) becomes
  // (-1,2,2,6). Extend only grows the rectangle: x 10 pushes right to 10 and y -3 pushes top to
  // -3.
  Rect moved(5, 5, 8, 9);
  moved.MoveTo(Point(-1, 2));
  EXPECT_EQ(moved.left, -1);
  EXPECT_EQ(moved.top, 2);
  EXPECT_EQ(moved.right, 2);
  EXPECT_EQ(moved.bottom, 6);
  moved.Extend(Point(10, -3));
  EXPECT_EQ(moved.right, 10);
  EXPECT_EQ(moved.top, -3);
}

// The centre distance is truncated before it is compared with the radii sum. (0,0) to (3,4) is
// exactly 5, which meets a sum of 5 but not 4.9. (0,0) to (1,5) is about 5.099, truncated to 5, so
// it still meets a sum of 5.
TEST(ScenesMath, CirclesTruncateTheDistance) {
  EXPECT_TRUE(Circle(Point(0, 0), 2.5f).Intersects(Circle(Point(3, 4), 2.5f)));
  EXPECT_FALSE(Circle(Point(0, 0), 2.4f).Intersects(Circle(Point(3, 4), 2.5f)));
  EXPECT_TRUE(Circle(Point(0, 0), 2.5f).Intersects(Circle(Point(1, 5), 2.5f)));
  // Far centres do not overflow.
  EXPECT_FALSE(Circle(Point(-2000000000, 0), 1.0f).Intersects(Circle(Point(2000000000, 0), 1.0f)));
  // A rectangle starting at 12 shares an edge with those bounds, while one starting at 13 lies
  // outside them.
  EXPECT_TRUE(Circle(Point(10, 10), 2.5f).IntersectsRect(Rect(12, 12, 20, 20)));   // (7, 7, 12, 12)
  EXPECT_FALSE(Circle(Point(10, 10), 2.5f).IntersectsRect(Rect(13, 13, 20, 20)));
  // Radii past the int32 range give saturated bounds; a NaN radius gives bounds at 0. Volatile,
  // so the conversions happen at run time as they do for a shape set by a caller.
  volatile float huge = 1e20f, infinite = INFINITY, nan = NAN;
  EXPECT_TRUE(Circle(Point(10, 10), huge).IntersectsRect(Rect(-5, -5, 5, 5)));
  EXPECT_TRUE(Circle(Point(10, 10), infinite).IntersectsRect(Rect(100, 100, 200, 200)));
  EXPECT_FALSE(Circle(Point(10, 10), nan).IntersectsRect(Rect(100, 100, 200, 200)));
}

TEST(ScenesMath, BoundingBoxKeepsTheOrigin) {
  BoundingBox box;
  // A default box starts at the origin and Extend only widens it, so min stays 0 after
  // all-positive points. Extend returns the box, so calls chain.
  box.Extend(Vector4(1, 2, 3, 1)).Extend(Vector4(4, 5, 6, 1));
  EXPECT_EQ(box.min.x, 0.0f);
  EXPECT_EQ(box.min.z, 0.0f);
  EXPECT_EQ(box.max.x, 4.0f);
  EXPECT_EQ(box.max.z, 6.0f);
}

TEST(ScenesStrings, PathsCaseAndNumbers) {
  // The extension here is the text after the final dot, or the whole string when there is no dot.
  // GetFileName splits only at backslashes, so a path with forward slashes comes back whole.
  EXPECT_EQ(GetFileExtension("data.zip;cursor.png"), "png");
  EXPECT_EQ(GetFileExtension("noext"), "noext");
  EXPECT_EQ(GetFileName("a\\b\\tex.png"), "tex.png");
  EXPECT_EQ(GetFileName("a/b/tex.png"), "a/b/tex.png");
  // ToUpper changes its argument in place and also returns a copy equal to it. ASCII letters are
  // raised, bytes 0xE0–0xFF move down by 0x20 to 0xC0–0xDF, and 0xA8 and 0xB8 stay unchanged.
  std::string upper = "abc", lower;
  for (int c = 0xE0; c <= 0xFF; ++c) upper += static_cast<char>(c);
  upper += "\xA8\xB8";
  const std::string copy = ToUpper(upper);
  EXPECT_EQ(copy, upper);
  EXPECT_EQ(upper.substr(0, 3), "ABC");
  for (int c = 0; c < 32; ++c) EXPECT_EQ(static_cast<unsigned char>(upper[3 + c]), 0xC0 + c);
  EXPECT_EQ(upper.substr(35), "\xA8\xB8");
  // ToLower reverses the case change for the bytes checked: "ABC" becomes "abc" and 0xC0 becomes
  // 0xE0.
  ToLower(upper);
  EXPECT_EQ(upper.substr(0, 3), "abc");
  EXPECT_EQ(static_cast<unsigned char>(upper[3]), 0xE0);
  EXPECT_EQ(IntToString(-12), "-12");
}
