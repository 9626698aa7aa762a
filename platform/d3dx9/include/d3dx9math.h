// D3DX 9 math on Linux: the vector and matrix types and the helpers the system calls.
// Matrices are row-major and used with row vectors (v x M), as in D3DX. Pure CPU code; the
// functions are exported from libkvr_d3dx9.so.
#pragma once

#include <Unknwn.h>
#include <d3d9.h>

#ifndef KVR_D3DX_API
// Default visibility keeps these functions exported even when the library is built with hidden
// visibility. The #ifndef lets a translation unit define the macro before including this header.
#define KVR_D3DX_API __attribute__((visibility("default")))
#endif

#ifndef D3DX_PI
// A float literal, so angle arithmetic with it stays in single precision.
#define D3DX_PI 3.141592654f
#endif
// The argument is parenthesised, so an expression works. For example, D3DXToRadian(90) gives
// D3DX_PI / 2, about 1.5708.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

// Two packed floats. The defaulted constructor leaves x and y uninitialised for a
// default-initialised object.
struct D3DXVECTOR2 {
  FLOAT x, y;
  D3DXVECTOR2() = default;
  D3DXVECTOR2(FLOAT fx, FLOAT fy) : x(fx), y(fy) {}
  D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
  D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
  D3DXVECTOR2 operator*(FLOAT s) const { return {x * s, y * s}; }
  // Exact float comparison: +0 equals -0, and a NaN component makes vectors unequal.
  bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
};

// Derives from D3DVECTOR, so it passes wherever the Direct3D 9 vector is expected. The
// constructors assign in the body because base-class members cannot appear in a derived
// initialiser list.
struct D3DXVECTOR3 : public D3DVECTOR {
  D3DXVECTOR3() = default;
  D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) { x = fx; y = fy; z = fz; }
  D3DXVECTOR3(const D3DVECTOR& v) { x = v.x; y = v.y; z = v.z; }
  D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  D3DXVECTOR3& operator*=(FLOAT s) { x *= s; y *= s; z *= s; return *this; }
  D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
  D3DXVECTOR3 operator*(FLOAT s) const { return {x * s, y * s, z * s}; }
  // No zero check: dividing by 0 follows IEEE float rules and yields infinities or NaN.
  D3DXVECTOR3 operator/(FLOAT s) const { return {x / s, y / s, z / s}; }
  bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};
// Lets the scalar stand on the left, as in 2.0f * v.
inline D3DXVECTOR3 operator*(FLOAT s, const D3DXVECTOR3& v) { return v * s; }

// Four contiguous floats. The FLOAT* conversions treat x..w as an array, which D3DXVec4Transform
// relies on to fill its result by index.
struct D3DXVECTOR4 {
  FLOAT x, y, z, w;
  D3DXVECTOR4() = default;
  D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}
  // D3DXVec3Transform builds its input with this constructor and w = 1, so the matrix's
  // translation row takes effect.
  D3DXVECTOR4(const D3DVECTOR& v, FLOAT fw) : x(v.x), y(v.y), z(v.z), w(fw) {}
  operator FLOAT*() { return &x; }
  operator const FLOAT*() const { return &x; }
  bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
};

// Builds on D3DMATRIX, whose _11.._44 and m[4][4] name the same storage. Element _rc is
// m[r-1][c-1], stored row by row.
struct D3DXMATRIX : public D3DMATRIX {
  D3DXMATRIX() = default;
  D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
  D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
             FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44) {
    _11 = f11; _12 = f12; _13 = f13; _14 = f14; _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34; _41 = f41; _42 = f42; _43 = f43; _44 = f44;
  }
  // Zero-based row and column with no bounds check: (3,0) is _41, the x translation.
  FLOAT& operator()(UINT row, UINT col) { return m[row][col]; }
  FLOAT operator()(UINT row, UINT col) const { return m[row][col]; }
  // Exposes the 16 floats in row order starting at _11, the layout the effect parameter setters
  // and D3DXMatrixInverse read.
  operator FLOAT*() { return &_11; }
  operator const FLOAT*() const { return &_11; }
  // Defined in math.cpp through D3DXMatrixMultiply. With row vectors, v * (A * B) applies A first,
  // then B.
  D3DXMATRIX operator*(const D3DXMATRIX& b) const;
  // M *= B appends B, so B acts after everything already in M.
  D3DXMATRIX& operator*=(const D3DXMATRIX& b) { return *this = *this * b; }
  // Element-by-element exact comparison; a NaN anywhere makes the matrices unequal.
  bool operator==(const D3DXMATRIX& b) const;
  bool operator!=(const D3DXMATRIX& b) const { return !(*this == b); }
};

// Float channels, 0..1 for ordinary colours. The conversions to and from D3DCOLOR are in math.cpp.
struct D3DXCOLOR {
  FLOAT r, g, b, a;
  D3DXCOLOR() = default;
  D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa) : r(fr), g(fg), b(fb), a(fa) {}
  // Splits an ARGB word. For example, 0x80FF0000 gives a = 128/255 (about 0.502), r = 1, g = b =
  // 0.
  D3DXCOLOR(DWORD argb);
  // Clamps each channel to 0..1 and rounds to the nearest byte before packing as ARGB.
  operator DWORD() const;
  // Exposes the floats in r, g, b, a order, which differs from the ARGB byte order of the DWORD
  // form.
  operator FLOAT*() { return &r; }
  operator const FLOAT*() const { return &r; }
};

// Inline helpers, as D3DX defines them.
inline FLOAT D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
// Builds the result in a temporary, so `out` may be the same object as `a` or `b`. For example, x
// cross y = (1,0,0) x (0,1,0) = (0,0,1).
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  *out = r;
  return out;
}
// Squared length with no square root, enough for comparing distances.
inline FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* v) { return D3DXVec3Dot(v, v); }
inline D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}
// Exact comparison, so a product such as M * inverse(M) that carries rounding error reports FALSE.
inline BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
  D3DXMATRIX i;
  return *m == *D3DXMatrixIdentity(&i);
}

extern "C" {
// The square root of D3DXVec3LengthSq; 0 for a zero vector.
KVR_D3DX_API FLOAT D3DXVec3Length(const D3DXVECTOR3* v);
// A zero vector normalises to a zero vector (no division by zero).
KVR_D3DX_API D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// Transforms (x,y,z,1) and divides by the resulting w. A w of 0 gives infinities or NaN.
KVR_D3DX_API D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// Strides are in bytes, so the vectors may sit inside larger vertex structures. n = 0 writes
// nothing.
KVR_D3DX_API D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v,
                                                     UINT vStride, const D3DXMATRIX* m, UINT n);
// Uses only the upper-left 3x3, so translation does not move a direction.
KVR_D3DX_API D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// Returns the full 4D result of (x,y,z,1) * m without dividing by w.
KVR_D3DX_API D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
KVR_D3DX_API D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);
KVR_D3DX_API D3DXVECTOR4* D3DXVec4TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR4* v,
                                                UINT vStride, const D3DXMATRIX* m, UINT n);
// Null matrices are left out of the world * view * proj product. A null viewport returns the
// coordinates after the w divide, without mapping them to pixels.
KVR_D3DX_API D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                                         const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world);
// Null when the combined matrix is singular.
KVR_D3DX_API D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                                           const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world);

// Computes into a temporary, so `out` may alias either input.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
KVR_D3DX_API D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// Computed in double precision and rounded to float; the same expansion D3DXMatrixInverse uses.
KVR_D3DX_API FLOAT D3DXMatrixDeterminant(const D3DXMATRIX* m);
// Null (and *out untouched) when m is singular.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m);
// Diagonal (sx, sy, sz, 1); scaling by 0 makes the matrix singular.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz);
// The offset sits in the fourth row, because row vectors pick it up through w = 1.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z);
// Angles are in radians. For a positive angle, X turns y toward z, Y turns z toward x, and Z turns
// x toward y.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle);
KVR_D3DX_API D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle);
KVR_D3DX_API D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle);
// RH looks down -z from `eye`, LH down +z. `up` must not be parallel to the view direction.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                           const D3DXVECTOR3* up);
KVR_D3DX_API D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                           const D3DXVECTOR3* up);
// fovy is the vertical field of view in radians; aspect is width over height. Both variants map
// view depth zn to 0 and zf to 1.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
KVR_D3DX_API D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
// w and h are the size of the view volume at the near plane.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
KVR_D3DX_API D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// l, r, b and t bound the view volume at the near plane; unequal bounds tilt it.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                         FLOAT zn, FLOAT zf);
KVR_D3DX_API D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                         FLOAT zn, FLOAT zf);
// Maps a box w by h centred on the view axis, with depth zn..zf, to -1..1 in x and y and 0..1 in
// z.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
KVR_D3DX_API D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// Maps x from l..r and y from b..t to -1..1, so l = r or b = t divides by zero.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                   FLOAT zf);
KVR_D3DX_API D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                   FLOAT zf);
// Ms * T(-centre) * Rz(rotation) * T(centre) * T(translation); null arguments are skipped.
KVR_D3DX_API D3DXMATRIX* D3DXMatrixAffineTransformation2D(D3DXMATRIX* out, FLOAT scaling,
                                                         const D3DXVECTOR2* rotationCenter, FLOAT rotation,
                                                         const D3DXVECTOR2* translation);
// D3DERR_INVALIDCALL on null pointers, n = 0 or a coordinate that is not finite.
KVR_D3DX_API HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* first, DWORD n, DWORD stride, D3DXVECTOR3* min,
                                           D3DXVECTOR3* max);
}
