// D3DX math helpers: row-vector matrix algebra, camera and projection builders, project and
// unproject, bounding boxes. Documented D3DX formulas in single precision.
#include <d3dx9math.h>

#include <cmath>

namespace {

// Returns the normalised copy by value so call sites can nest it. A zero vector stays zero.
D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
  D3DXVECTOR3 r;
  D3DXVec3Normalize(&r, &v);
  return r;
}

// Rows (x.x, y.x, z.x, 0), (x.y, y.y, z.y, 0), (x.z, y.z, z.z, 0), (-x.eye, -y.eye, -z.eye, 1).
D3DXMATRIX* LookAt(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& z, const D3DXVECTOR3& up) {
  // z must be a unit vector. y = z x x is already unit length because z and x are unit and
  // perpendicular. For example, LH with eye (0,0,-5), at the origin and up (0,1,0): z = (0,0,1), x
  // = (1,0,0), y = (0,1,0), last row (0,0,5). If up is parallel to z, x is zero and the matrix is
  // degenerate.
  D3DXVECTOR3 x, y;
  D3DXVec3Cross(&x, &up, &z);
  x = Normalized(x);
  D3DXVec3Cross(&y, &z, &x);
  *out = D3DXMATRIX(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -D3DXVec3Dot(&x, &eye),
                    -D3DXVec3Dot(&y, &eye), -D3DXVec3Dot(&z, &eye), 1);
  return out;
}

// Right-handed: z column (zf/(zn-zf), -1), last row zn*zf/(zn-zf); left-handed:
// (zf/(zf-zn), 1) and -zn*zf/(zf-zn).
D3DXMATRIX* Perspective(D3DXMATRIX* out, float xs, float ys, float zn, float zf, bool rightHanded) {
  // For example, LH with zn = 1 and zf = 100: q is about 1.0101 and z4 is about -1.0101. View z =
  // 1 gives depth (q + z4) / 1 = 0, and z = 100 gives (101.01 - 1.01) / 100 = 1. RH gives the same
  // depths for z = -1 and z = -100.
  float q = rightHanded ? zf / (zn - zf) : zf / (zf - zn);
  float w = rightHanded ? -1.0f : 1.0f;
  float z4 = rightHanded ? zn * q : -zn * q;
  *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, w, 0, 0, z4, 0);
  return out;
}

}  // namespace

// Delegates to D3DXMatrixMultiply; the product is returned by value.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const {
  D3DXMATRIX r;
  D3DXMatrixMultiply(&r, this, &b);
  return r;
}

// Compares with !=, so NaN entries never match.
bool D3DXMATRIX::operator==(const D3DXMATRIX& b) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != b.m[i][j]) return false;
  return true;
}

// Each byte is divided by 255, so channels land in 0..1. For example, 0xFF0080FF gives a = 1, r =
// 0, g = 128/255, b = 1.
D3DXCOLOR::D3DXCOLOR(DWORD argb)
    : r(((argb >> 16) & 0xFF) / 255.0f), g(((argb >> 8) & 0xFF) / 255.0f), b((argb & 0xFF) / 255.0f),
      a((argb >> 24) / 255.0f) {}

D3DXCOLOR::operator DWORD() const {
  // !(v > 0) sends negatives, zero and NaN to 0; values of 1 and above give 255; others round half
  // up. For example, 0.5 gives 127.5 + 0.5, which truncates to 128.
  auto channel = [](float v) -> DWORD {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<DWORD>(v * 255.0f + 0.5f);
  };
  // The packing order matches D3DCOLOR's ARGB. A colour built from a DWORD packs back to the same
  // bytes, since v/255 * 255 + 0.5 truncates to v.
  return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

extern "C" {

FLOAT D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3LengthSq(v)); }

// Only an exact zero length is special-cased; a tiny nonzero length still divides and may amplify
// rounding noise.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  float len = D3DXVec3Length(v);
  if (len == 0.0f) {
    *out = D3DXVECTOR3(0, 0, 0);
  } else {
    *out = D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
  }
  return out;
}

// w = 1 makes the fourth matrix row act as translation.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 in(*v, 1.0f);
  return D3DXVec4Transform(out, &in, m);
}

// For affine matrices w stays 1, so the divide changes nothing; for projections it performs the
// perspective divide.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, v, m);
  *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
  return out;
}

// Each element goes through a temporary in D3DXVec3TransformCoord, so `out` and `v` may be the
// same array with the same stride.
D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n) {
  for (UINT i = 0; i < n; ++i) {
    // size_t keeps i * stride from wrapping in 32-bit arithmetic on large arrays.
    auto* o = reinterpret_cast<D3DXVECTOR3*>(reinterpret_cast<BYTE*>(out) + size_t(i) * outStride);
    auto* s = reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const BYTE*>(v) + size_t(i) * vStride);
    D3DXVec3TransformCoord(o, s, m);
  }
  return out;
}

// Only rows 1 to 3 and columns 1 to 3 are used. Under non-uniform scale, the caller must pass the
// inverse transpose to keep normals perpendicular.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31, v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
  *out = r;
  return out;
}

// Each output component c is the dot of (x,y,z,w) with column c.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  // Writes through D3DXVECTOR4's FLOAT* conversion into a temporary, so `out` may alias `v`.
  float* d = r;
  for (int c = 0; c < 4; ++c) d[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + v->w * m->m[3][c];
  *out = r;
  return out;
}

D3DXVECTOR4* D3DXVec4TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR4* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
  for (UINT i = 0; i < n; ++i) {
    auto* o = reinterpret_cast<D3DXVECTOR4*>(reinterpret_cast<BYTE*>(out) + size_t(i) * outStride);
    auto* s = reinterpret_cast<const D3DXVECTOR4*>(reinterpret_cast<const BYTE*>(v) + size_t(i) * vStride);
    D3DXVec4Transform(o, s, m);
  }
  return out;
}

// Order is world, then view, then projection, matching row vectors; all three null gives identity.
static D3DXMATRIX Combined(const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  if (world) m = m * *world;
  if (view) m = m * *view;
  if (proj) m = m * *proj;
  return m;
}

// Vertices go through the combined matrix with a w divide, then onto the viewport.
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* vp, const D3DXMATRIX* proj,
                             const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m = Combined(proj, view, world);
  D3DXVECTOR3 ndc;
  D3DXVec3TransformCoord(&ndc, v, &m);
  if (vp) {
    // The y axis is flipped because pixel rows grow downward. For example, with X = Y = 0, Width
    // 800, Height 600, MinZ 0 and MaxZ 1, ndc (0,0,0.5) becomes (400,300,0.5) and (-1,1,z) becomes
    // (0,0,z).
    ndc = D3DXVECTOR3(vp->X + (1.0f + ndc.x) * vp->Width / 2.0f, vp->Y + (1.0f - ndc.y) * vp->Height / 2.0f,
                      vp->MinZ + ndc.z * (vp->MaxZ - vp->MinZ));
  }
  *out = ndc;
  return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* vp,
                               const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m = Combined(proj, view, world), inv;
  // A singular combined matrix returns null and leaves *out untouched.
  if (!D3DXMatrixInverse(&inv, nullptr, &m)) return nullptr;
  D3DXVECTOR3 ndc = *v;
  if (vp) {
    // This inverts Project's viewport mapping, so (400,300,0.5) on the 800 by 600 viewport maps
    // back to (0,0,0.5). A zero depth range maps z to 0 instead of dividing by zero.
    float depth = vp->MaxZ - vp->MinZ;
    ndc = D3DXVECTOR3(2.0f * (v->x - vp->X) / vp->Width - 1.0f, 1.0f - 2.0f * (v->y - vp->Y) / vp->Height,
                      depth != 0.0f ? (v->z - vp->MinZ) / depth : 0.0f);
  }
  D3DXVec3TransformCoord(out, &ndc, &inv);
  return out;
}

// Computes into a temporary, so `out` may be `a` or `b`.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

// The temporary makes in-place transposition (out == m) work.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

// Cofactor expansion in double precision, so that near-singular matrices keep their accuracy.
static void Cofactors(const D3DXMATRIX* m, double cof[4][4], double* det) {
  double a[16];
  // Reads the 16 floats in row order from _11, widening to double before any products.
  for (int i = 0; i < 16; ++i) a[i] = (&m->_11)[i];
  double inv[16];
  // inv holds the adjugate: entry (i,j) is the cofactor of element (j,i), so dividing each entry
  // by the determinant yields the inverse directly.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  // inv[0], inv[4], inv[8] and inv[12] are the cofactors of the first row, so the determinant
  // expands as a[0..3] paired with them.
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  *det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Copies the flat array into row-major [row][column] order.
  for (int i = 0; i < 16; ++i) cof[i / 4][i % 4] = inv[i];
}

// The double result is rounded to float and can overflow to infinity for very large entries.
FLOAT D3DXMatrixDeterminant(const D3DXMATRIX* m) {
  double cof[4][4], det;
  Cofactors(m, cof, &det);
  return static_cast<float>(det);
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m) {
  double cof[4][4], det;
  Cofactors(m, cof, &det);
  // The determinant is reported even when the inverse is not produced.
  if (determinant) *determinant = static_cast<float>(det);
  // Only an exactly zero or non-finite determinant is rejected; a tiny nonzero one still inverts,
  // with large entries.
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  D3DXMATRIX r;
  // For example, Scaling(2,4,1) has determinant 8; dividing the adjugate gives diag(0.5, 0.25, 1,
  // 1).
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(cof[i][j] / det);
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz) {
  *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
  return out;
}

// For example, (1,2,3,1) times Translation(10,0,0) gives (11,2,3,1).
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
  return out;
}

// At a = pi/2, (0,1,0) goes to (0,0,1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT a) {
  float c = std::cos(a), s = std::sin(a);
  *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

// At a = pi/2, (1,0,0) goes to (0,0,-1) and (0,0,1) goes to (1,0,0).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT a) {
  float c = std::cos(a), s = std::sin(a);
  *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

// At a = pi/2, (1,0,0) goes to (0,1,0).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT a) {
  float c = std::cos(a), s = std::sin(a);
  *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

// The view z axis points from the target back to the eye, so the camera looks down -z.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  return LookAt(out, *eye, Normalized(*eye - *at), *up);
}

// The view z axis points from the eye to the target, so the camera looks down +z.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  return LookAt(out, *eye, Normalized(*at - *eye), *up);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  // ys is the cotangent of half the vertical angle. For example, fovy = pi/2 gives ys = 1, and
  // aspect 4/3 then gives xs = 0.75.
  float ys = 1.0f / std::tan(fovy / 2.0f);
  return Perspective(out, ys / aspect, ys, zn, zf, true);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  float ys = 1.0f / std::tan(fovy / 2.0f);
  return Perspective(out, ys / aspect, ys, zn, zf, false);
}

D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  // xs = 2 * zn / w makes x = +-w/2 at depth zn land on +-1.
  return Perspective(out, 2 * zn / w, 2 * zn / h, zn, zf, true);
}

D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return Perspective(out, 2 * zn / w, 2 * zn / h, zn, zf, false);
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                             FLOAT zf) {
  // The centred matrix is built first, then the third row gets the shift that recentres l..r and
  // b..t.
  Perspective(out, 2 * zn / (r - l), 2 * zn / (t - b), zn, zf, true);
  // Dividing by (r - l) gives the RH sign, matching RH depth being negative. For example, l = -1
  // and r = 3 give 0.5.
  out->_31 = (l + r) / (r - l);
  out->_32 = (t + b) / (t - b);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                             FLOAT zf) {
  Perspective(out, 2 * zn / (r - l), 2 * zn / (t - b), zn, zf, false);
  // The LH variant negates the denominators, since LH view depth is positive.
  out->_31 = (l + r) / (l - r);
  out->_32 = (t + b) / (b - t);
  return out;
}

// Depth maps from z = -zn to 0 and from z = -zf to 1: z' = (z + zn) / (zn - zf).
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf) {
  *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zn - zf), 0, (l + r) / (l - r),
                    (t + b) / (b - t), zn / (zn - zf), 1);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf) {
  D3DXMatrixOrthoOffCenterRH(out, l, r, b, t, zn, zf);
  // Only _33 changes. The shared _43 = zn / (zn - zf) still sends z = zn to 0 and z = zf to 1 with
  // the new _33.
  out->_33 = 1 / (zf - zn);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  // For example, w = 800 and h = 600 give l = -400, r = 400, b = -300, t = 300.
  return D3DXMatrixOrthoOffCenterRH(out, -w / 2, w / 2, -h / 2, h / 2, zn, zf);
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return D3DXMatrixOrthoOffCenterLH(out, -w / 2, w / 2, -h / 2, h / 2, zn, zf);
}

// Scaling is uniform in x and y with z kept at 1. The rotation is always applied, so rotation = 0
// contributes identity. t is reused as scratch for each factor.
D3DXMATRIX* D3DXMatrixAffineTransformation2D(D3DXMATRIX* out, FLOAT scaling, const D3DXVECTOR2* centre,
                                             FLOAT rotation, const D3DXVECTOR2* translation) {
  D3DXMATRIX m, t;
  D3DXMatrixScaling(&m, scaling, scaling, 1);
  if (centre) m = m * *D3DXMatrixTranslation(&t, -centre->x, -centre->y, 0);
  m = m * *D3DXMatrixRotationZ(&t, rotation);
  if (centre) m = m * *D3DXMatrixTranslation(&t, centre->x, centre->y, 0);
  if (translation) m = m * *D3DXMatrixTranslation(&t, translation->x, translation->y, 0);
  *out = m;
  return out;
}

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* first, DWORD n, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max) {
  // Any of these conditions returns before *min and *max are written.
  if (!first || !min || !max || n == 0) return D3DERR_INVALIDCALL;
  const BYTE* p = reinterpret_cast<const BYTE*>(first);
  D3DXVECTOR3 lo, hi;
  for (DWORD i = 0; i < n; ++i) {
    D3DXVECTOR3 v;
    // Copies the vertex out instead of dereferencing it, because a byte stride need not keep the
    // vector aligned.
    std::memcpy(&v, p + size_t(i) * stride, sizeof v);
    // One non-finite coordinate fails the whole call and leaves *min and *max as they were.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return D3DERR_INVALIDCALL;
    // The first vertex seeds both bounds, so one point yields min == max.
    if (i == 0) {
      lo = hi = v;
      continue;
    }
    // fmin and fmax never see NaN here because the check above already rejected it.
    lo = D3DXVECTOR3(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
    hi = D3DXVECTOR3(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
  }
  *min = lo;
  *max = hi;
  return S_OK;
}

}  // extern "C"
