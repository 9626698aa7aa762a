// The D3DX math helpers against the documented formulas: row vectors, both handedness.
#include <d3dx9math.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Compares every element within eps and reports the row and column of any that differs.
void ExpectMatrixNear(const D3DXMATRIX& got, const D3DXMATRIX& want, float eps = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], eps) << "row " << r << " col " << c;
}

void ExpectVecNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

TEST(D3DXMath, ProjectionBuildersMatchDocumentedRows) {
  const float zn = 1, zf = 100, fov = D3DX_PI / 2, aspect = 2;
  // For a 90-degree field of view ys = 1 / tan(45 degrees) = 1, and with aspect 2 xs = 0.5.
  const float ys = 1.0f / std::tan(fov / 2), xs = ys / aspect;
  struct Case {
    const char* name;
    D3DXMATRIX got, want;
  } cases[] = {
      {"PerspectiveFovRH", {}, D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0)},
      {"PerspectiveFovLH", {}, D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0)},
      {"PerspectiveRH", {}, D3DXMATRIX(2 * zn / 4, 0, 0, 0, 0, 2 * zn / 2, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0)},
      {"PerspectiveOffCenterRH", {}, D3DXMATRIX(2 * zn / 4, 0, 0, 0, 0, 2 * zn / 2, 0, 0, (-1 + 3) / 4.0f, (-2 + 0) / 2.0f, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0)},
      {"OrthoOffCenterRH", {}, D3DXMATRIX(2 / 4.0f, 0, 0, 0, 0, 2 / 2.0f, 0, 0, 0, 0, 1 / (zn - zf), 0, (-1 + 3) / (-1 - 3.0f), (-2 + 0) / (-2 - 0.0f), zn / (zn - zf), 1)},
      {"OrthoRH", {}, D3DXMATRIX(2 / 800.0f, 0, 0, 0, 0, 2 / 600.0f, 0, 0, 0, 0, 1 / (zn - zf), 0, 0, 0, zn / (zn - zf), 1)},
      {"OrthoLH", {}, D3DXMATRIX(2 / 800.0f, 0, 0, 0, 0, 2 / 600.0f, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1)},
  };
  // The builders write through the pointer into each case's got, so they run after the table
  // exists.
  D3DXMatrixPerspectiveFovRH(&cases[0].got, fov, aspect, zn, zf);
  D3DXMatrixPerspectiveFovLH(&cases[1].got, fov, aspect, zn, zf);
  D3DXMatrixPerspectiveRH(&cases[2].got, 4, 2, zn, zf);
  D3DXMatrixPerspectiveOffCenterRH(&cases[3].got, -1, 3, -2, 0, zn, zf);
  D3DXMatrixOrthoOffCenterRH(&cases[4].got, -1, 3, -2, 0, zn, zf);
  D3DXMatrixOrthoRH(&cases[5].got, 800, 600, zn, zf);
  D3DXMatrixOrthoLH(&cases[6].got, 800, 600, zn, zf);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectMatrixNear(c.got, c.want);
  }
}

TEST(D3DXMath, LookAtPutsTheTargetOnTheViewAxis) {
  D3DXVECTOR3 eye(1, 2, 3), at(4, 2, 3), up(0, 1, 0);
  D3DXMATRIX rh, lh;
  D3DXMatrixLookAtRH(&rh, &eye, &at, &up);
  D3DXMatrixLookAtLH(&lh, &eye, &at, &up);
  D3DXVECTOR3 v;
  // Right-handed views look down -z, left-handed ones down +z; the eye maps to the origin.
  ExpectVecNear(*D3DXVec3TransformCoord(&v, &at, &rh), D3DXVECTOR3(0, 0, -3));
  ExpectVecNear(*D3DXVec3TransformCoord(&v, &at, &lh), D3DXVECTOR3(0, 0, 3));
  ExpectVecNear(*D3DXVec3TransformCoord(&v, &eye, &rh), D3DXVECTOR3(0, 0, 0));
  // Documented rows: z = norm(eye - at) = (-1,0,0), x = norm(up x z) = (0,0,1), y = z x x = (0,1,0).
  ExpectMatrixNear(rh, D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, -3, -2, 1, 1));
}

TEST(D3DXMath, MultiplyTransposeInverse) {
  D3DXMATRIX a(1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 0, 0, 2, 1), t, inv, prod, id;
  D3DXMatrixIdentity(&id);
  D3DXMatrixTranspose(&t, &a);
  // Transposing swaps _ij with _ji.
  EXPECT_EQ(t._12, a._21);
  EXPECT_EQ(t._43, a._34);
  // a has a non-zero determinant, so the inverse exists and multiplies back to identity on either
  // side.
  ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &a), nullptr);
  ExpectMatrixNear(*D3DXMatrixMultiply(&prod, &a, &inv), id);
  ExpectMatrixNear(inv * a, id);

  // Its second row is twice the first, so the determinant is 0. The inverse returns null, sets det
  // to 0 and leaves the output matrix as it was.
  D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1), untouched = id;
  FLOAT det = 5;
  EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_EQ(untouched, id);

  D3DXMATRIX s, tr;
  D3DXMatrixScaling(&s, 2, 3, 4);
  D3DXMatrixTranslation(&tr, 5, 6, 7);
  D3DXVECTOR3 p(1, 1, 1), out;
  D3DXMATRIX st = s * tr;
  // With row vectors, p * S * T scales first: (1, 1, 1) becomes (2, 3, 4), then (7, 9, 11).
  ExpectVecNear(*D3DXVec3TransformCoord(&out, &p, &st), D3DXVECTOR3(7, 9, 11));  // scale first: row vectors
  // TransformNormal ignores the fourth row, so only the scale applies.
  ExpectVecNear(*D3DXVec3TransformNormal(&out, &p, &st), D3DXVECTOR3(2, 3, 4));   // no translation
}

TEST(D3DXMath, AffineTransformation2DRotatesAboutTheCentre) {
  D3DXVECTOR2 centre(10, 0), move(1, 2);
  D3DXMATRIX m;
  D3DXMatrixAffineTransformation2D(&m, 2, &centre, D3DX_PI / 2, &move);
  // (11, 0): scaled to (22, 0), minus centre (12, 0), rotated by +90 degrees (0, 12), plus centre and move.
  D3DXVECTOR3 p(11, 0, 0), out;
  ExpectVecNear(*D3DXVec3TransformCoord(&out, &p, &m), D3DXVECTOR3(11, 14, 0));
  // Scale 1, no centre, no rotation and no translation leave identity.
  D3DXMatrixAffineTransformation2D(&m, 1, nullptr, 0, nullptr);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
}

TEST(D3DXMath, ProjectAndUnprojectAreInverse) {
  // X 10, Y 20, width 800, height 600, depth 0..1.
  D3DVIEWPORT9 vp = {10, 20, 800, 600, 0, 1};
  D3DXMATRIX proj, view, world;
  D3DXMatrixPerspectiveFovRH(&proj, D3DX_PI / 3, 4.0f / 3, 1, 50);
  D3DXVECTOR3 eye(0, 0, 10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  D3DXMatrixIdentity(&world);
  D3DXVECTOR3 centre(0, 0, 0), screen, back;
  D3DXVec3Project(&screen, &centre, &vp, &proj, &view, &world);
  // The origin lies on the view axis, so it lands at the viewport centre: 10 + 800 / 2 and 20 +
  // 600 / 2.
  EXPECT_NEAR(screen.x, 10 + 400, 1e-3);
  EXPECT_NEAR(screen.y, 20 + 300, 1e-3);
  D3DXVECTOR3 p(1.5f, -2, 3);
  D3DXVec3Project(&screen, &p, &vp, &proj, &view, &world);
  ASSERT_NE(D3DXVec3Unproject(&back, &screen, &vp, &proj, &view, &world), nullptr);
  ExpectVecNear(back, p, 1e-3f);
  D3DXMATRIX zero;
  std::memset(&zero, 0, sizeof zero);
  // A zero projection has no inverse, so unprojecting fails with null.
  EXPECT_EQ(D3DXVec3Unproject(&back, &screen, &vp, &zero, &view, &world), nullptr);
}

TEST(D3DXMath, NormalizeAndVec4Transform) {
  D3DXVECTOR3 zero(0, 0, 0), v(3, 0, 4), out;
  // Normalizing a zero vector gives zero rather than NaN.
  ExpectVecNear(*D3DXVec3Normalize(&out, &zero), zero);
  ExpectVecNear(*D3DXVec3Normalize(&out, &v), D3DXVECTOR3(0.6f, 0, 0.8f));
  D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXVECTOR4 in[2] = {{1, 0, 0, 0}, {0, 0, 0, 1}}, res[2];
  D3DXVec4TransformArray(res, sizeof(D3DXVECTOR4), in, sizeof(D3DXVECTOR4), &m, 2);
  // A row vector (1, 0, 0, 0) picks out the first matrix row, and (0, 0, 0, 1) the fourth.
  EXPECT_EQ(res[0], D3DXVECTOR4(1, 2, 3, 4));
  EXPECT_EQ(res[1], D3DXVECTOR4(13, 14, 15, 16));
}

TEST(D3DXMath, ComputeBoundingBox) {
  struct Vertex {
    D3DXVECTOR3 p;
    DWORD colour;
  } v[3] = {{{1, 5, -2}, 0}, {{-3, 2, 0}, 0}, {{0, 9, 7}, 0}};
  D3DXVECTOR3 lo, hi;
  // The stride of sizeof(Vertex) skips each colour, so only the positions are scanned, axis by
  // axis.
  ASSERT_EQ(D3DXComputeBoundingBox(&v[0].p, 3, sizeof(Vertex), &lo, &hi), S_OK);
  ExpectVecNear(lo, D3DXVECTOR3(-3, 2, -2));
  ExpectVecNear(hi, D3DXVECTOR3(1, 9, 7));
  EXPECT_EQ(D3DXComputeBoundingBox(nullptr, 3, sizeof(Vertex), &lo, &hi), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXComputeBoundingBox(&v[0].p, 0, sizeof(Vertex), &lo, &hi), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXComputeBoundingBox(&v[0].p, 3, sizeof(Vertex), nullptr, &hi), D3DERR_INVALIDCALL);
  // A NaN coordinate makes the whole call invalid.
  v[2].p.y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(D3DXComputeBoundingBox(&v[0].p, 3, sizeof(Vertex), &lo, &hi), D3DERR_INVALIDCALL);
}

}  // namespace
