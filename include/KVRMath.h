// The scenes plugin's geometry: float vectors and 4x4 matrices for row vectors (translation in
// row 3, radians, right-handed), a plane, an axis-aligned box, and the integer rectangle, point
// and circle of the 2D objects and the GUI. Plain value types: no allocation, no failure
// reporting, no test of degenerate input (a zero vector normalises to inf/NaN, a singular matrix
// inverts to inf/NaN). Trigonometry and square roots run in double precision, rounded to float.
#pragma once

#include <cmath>
#include <cstdint>

namespace KVR_Scenes {

struct Matrix4;
struct Rect;

struct Vector4 {
  float x, y, z, w;

  Vector4() = default;
  Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  Vector4& Set(float x_, float y_, float z_, float w_) {
    x = x_, y = y_, z = z_, w = w_;
    return *this;
  }
  Vector4& Set3(float x_, float y_, float z_) { return Set(x_, y_, z_, 1.0f); }
  Vector4& Assign(const Vector4& v) { return *this = v; }
  float& At(int index) { return (&x)[index]; }
  const float& At(int index) const { return (&x)[index]; }

  float Dot3(const Vector4& v) const { return x * v.x + y * v.y + z * v.z; }
  float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const { return static_cast<float>(std::sqrt(static_cast<double>(LengthSquared()))); }
  Vector4& Normalize() { return Divide(Length()); }

  Vector4& Add(const Vector4& v) { return Set(x + v.x, y + v.y, z + v.z, w + v.w); }
  Vector4& Sub(const Vector4& v) { return Set(x - v.x, y - v.y, z - v.z, w - v.w); }
  Vector4& Scale(float s) { return Set(x * s, y * s, z * s, w * s); }
  Vector4& Divide(float s) { return Set(x / s, y / s, z / s, w / s); }

  static Vector4& Sum(Vector4& out, const Vector4& a, const Vector4& b) { return (out = a).Add(b); }
  static Vector4& Difference(Vector4& out, const Vector4& a, const Vector4& b) { return (out = a).Sub(b); }
  static Vector4& Scaled(Vector4& out, const Vector4& v, float s) { return (out = v).Scale(s); }

  // out = this x v, w = 1.
  Vector4& Cross(Vector4& out, const Vector4& v) const {
    return out.Set(y * v.z - v.y * z, -(x * v.z - v.x * z), x * v.y - v.x * y, 1.0f);
  }
  static Vector4& Transform(Vector4& out, const Vector4& v, const Matrix4& m);
  Vector4& TransformInPlace(const Matrix4& m);
};

struct Matrix4 {
  float m[16];

  Matrix4() = default;

  Matrix4& Set(const float values[16]) {
    for (int i = 0; i < 16; ++i) m[i] = values[i];
    return *this;
  }
  float& At(int row, int column) { return m[row * 4 + column]; }
  const float& At(int row, int column) const { return m[row * 4 + column]; }

  // The first three columns of each row, row by row.
  float* ToMatrix4x3(float out[12]) const {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) out[r * 3 + c] = At(r, c);
    return out;
  }

  static Matrix4& Scaling(Matrix4& out, const Vector4& v) {
    for (float& e : out.m) e = 0.0f;
    out.m[0] = v.x, out.m[5] = v.y, out.m[10] = v.z, out.m[15] = v.w;
    return out;
  }
  static Matrix4& UniformScaling(Matrix4& out, float s) { return Scaling(out, Vector4(s, s, s, 1.0f)); }
  static Matrix4& Identity(Matrix4& out) { return UniformScaling(out, 1.0f); }
  static Matrix4& Translation(Matrix4& out, const Vector4& v) {
    Identity(out);
    out.At(3, 0) = v.x, out.At(3, 1) = v.y, out.At(3, 2) = v.z;
    return out;
  }
  static Matrix4& RotationEuler(Matrix4& out, float x, float y, float z);
  static Matrix4& RotationAxis(Matrix4& out, Vector4 axis, float angle);

  static Matrix4& Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += a.At(i, k) * b.At(k, j);
        r.At(i, j) = sum;
      }
    return out = r;
  }
  Matrix4& MultiplyInPlace(const Matrix4& b) { return Multiply(*this, *this, b); }

  // Gauss-Jordan with partial pivoting over [this | identity]; this is unchanged.
  Matrix4& Inverse(Matrix4& out) const;
  // (x, y, z, 1), each angle folded into [0, 2pi].
  Vector4& GetEulerAngles(Vector4& out) const;
};

inline Vector4& Vector4::Transform(Vector4& out, const Vector4& v, const Matrix4& m) {
  Vector4 r;
  for (int i = 0; i < 4; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < 4; ++j) sum += v.At(j) * m.At(j, i);
    r.At(i) = sum;
  }
  return out = r;
}
inline Vector4& Vector4::TransformInPlace(const Matrix4& m) { return Transform(*this, *this, m); }

struct Plane {
  Vector4 normal{0.0f, 0.0f, 0.0f, 1.0f};
  float d = 0.0f;

  float Distance(const Vector4& p) const { return normal.x * p.x + normal.y * p.y + normal.z * p.z + d; }
};

// The maximum corner first; a new box holds the origin, and extending it keeps the origin inside.
struct BoundingBox {
  Vector4 max{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 min{0.0f, 0.0f, 0.0f, 1.0f};

  BoundingBox& Extend(const Vector4& p) {
    for (int i = 0; i < 3; ++i) {
      if (p.At(i) > max.At(i)) max.At(i) = p.At(i);
      if (p.At(i) < min.At(i)) min.At(i) = p.At(i);
    }
    return *this;
  }
};

struct Point {
  int32_t x, y;

  Point() = default;
  Point(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  Point& Clear() { return *this = Point(0, 0); }
  Point& Assign(const Point& p) { return *this = p; }
  Point& Add(const Point& p) {
    x += p.x, y += p.y;
    return *this;
  }
  Point& Sub(const Point& p) {
    x -= p.x, y -= p.y;
    return *this;
  }
  static Point& Sum(Point& out, const Point& a, const Point& b) { return (out = a).Add(b); }
  static Point& Difference(Point& out, const Point& a, const Point& b) { return (out = a).Sub(b); }
  float* ToFloat2(float out[2]) const {
    out[0] = static_cast<float>(x), out[1] = static_cast<float>(y);
    return out;
  }
  inline Point& FromRectSize(const Rect& r);
};

// Inclusive on all four edges.
struct Rect {
  int32_t left, top, right, bottom;

  Rect() = default;
  Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  Rect& Clear() { return *this = Rect(0, 0, 0, 0); }
  Rect& Assign(const Rect& r) { return *this = r; }
  Rect& CopyTo(Rect& out) const { return out = *this; }
  bool Contains(const Point& p) const { return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom; }
  Point& GetSize(Point& out) const { return out = Point(right - left, bottom - top); }
  Point& GetTopLeft(Point& out) const { return out = Point(left, top); }
  Rect& AddOffset(const Point& p) {
    left += p.x, right += p.x, top += p.y, bottom += p.y;
    return *this;
  }
  Rect& SubtractOffset(const Point& p) {
    left -= p.x, right -= p.x, top -= p.y, bottom -= p.y;
    return *this;
  }
  static Rect& OffsetCopy(Rect& out, const Rect& r, const Point& p) { return (out = r).AddOffset(p); }
  Rect& MoveTo(const Point& p) {
    const int32_t width = right - left, height = bottom - top;
    left = p.x, top = p.y, right = left + width, bottom = top + height;
    return *this;
  }
  Rect& Extend(const Point& p) {
    if (p.x < left) left = p.x;
    if (p.y < top) top = p.y;
    if (p.x > right) right = p.x;
    if (p.y > bottom) bottom = p.y;
    return *this;
  }
  // True when a corner of either rectangle lies in the other: a plus-shaped overlap is no hit.
  bool Intersects(const Rect& r) const {
    return Contains(Point(r.left, r.top)) || Contains(Point(r.right, r.top)) || Contains(Point(r.right, r.bottom)) ||
           Contains(Point(r.left, r.bottom)) || r.Contains(Point(left, top)) || r.Contains(Point(right, top)) ||
           r.Contains(Point(right, bottom)) || r.Contains(Point(left, bottom));
  }
};

inline Point& Point::FromRectSize(const Rect& r) { return *this = Point(r.right - r.left, r.bottom - r.top); }

// Truncation toward zero, saturated to the int32 range; NaN gives 0.
inline int32_t SaturatedInt32(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

struct Circle {
  Point centre;
  float radius;

  Circle() = default;
  Circle(const Point& c, float r) : centre(c), radius(r) {}
  Circle& Clear() { return *this = Circle(Point(0, 0), 0.0f); }
  // The distance is truncated to an integer. The squares are summed in double, exact for every
  // distance an int32 sum could hold, so far-apart centres do not overflow.
  bool Intersects(const Circle& c) const {
    const double dx = static_cast<double>(centre.x) - c.centre.x, dy = static_cast<double>(centre.y) - c.centre.y;
    const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    return radius + c.radius >= static_cast<float>(static_cast<int64_t>(distance));
  }
  bool IntersectsRect(const Rect& r) const {
    const float cx = static_cast<float>(centre.x), cy = static_cast<float>(centre.y);
    const Rect bounds(SaturatedInt32(cx - radius), SaturatedInt32(cy - radius), SaturatedInt32(cx + radius),
                      SaturatedInt32(cy + radius));
    return r.Intersects(bounds);
  }
};

}  // namespace KVR_Scenes
