// The matrix operations of KVRMath.h that are too long to sit inline.
#include <KVRMath.h>

namespace KVR_Scenes {

namespace {

// 2π rounded to float.
constexpr float kTwoPi = 6.2831855f;

// Both functions compute in double and round the result back to float.
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }

// Folds an angle into [0, 2pi]; 2pi itself stays.
float FoldAngle(float a) {
  while (a < 0.0f) a = a + kTwoPi;
  // A positive angle above 2π drops its whole turns. For 7.0, turns = 1 and the result is
  // 0.7168145. Negative angles were already raised by whole turns, so -1 becomes 5.2831855.
  if (a > kTwoPi) {
    const float turns = static_cast<float>(static_cast<int64_t>(a / kTwoPi));
    a = a - kTwoPi * turns;
  }
  return a;
}

}  // namespace

// With all three angles at zero, every cosine is 1 and every sine is 0, so the result is the
// identity.
Matrix4& Matrix4::RotationEuler(Matrix4& out, float x, float y, float z) {
  const float cx = Cos(x), sx = Sin(x), cy = Cos(y), sy = Sin(y), cz = Cos(z), sz = Sin(z);
  const float values[16] = {cy * cz,
                            cy * sz,
                            -sy,
                            0.0f,
                            cz * (sy * sx) - sz * cx,
                            sz * (sy * sx) + cz * cx,
                            cy * sx,
                            0.0f,
                            cz * (sy * cx) + sz * sx,
                            sz * (sy * cx) - cz * sx,
                            cy * cx,
                            0.0f,
                            0.0f,
                            0.0f,
                            0.0f,
                            1.0f};
  return out.Set(values);
}

Matrix4& Matrix4::RotationAxis(Matrix4& out, Vector4 axis, float angle) {
  // The axis is normalised first, so any nonzero length works. An angle of 0 gives s = 0 and e =
  // 0, which is the identity.
  axis.Normalize();
  const float x = axis.x, y = axis.y, z = axis.z;
  const float s = Sin(angle), c = Cos(angle), e = 1.0f - c;
  const float values[16] = {c * (1.0f - x * x) + x * x,
                            s * z + e * x * y,
                            e * x * z - s * y,
                            0.0f,
                            e * x * y - s * z,
                            c * (1.0f - y * y) + y * y,
                            e * y * z + s * x,
                            0.0f,
                            e * x * z + s * y,
                            e * y * z - s * x,
                            c * (1.0f - z * z) + z * z,
                            0.0f,
                            0.0f,
                            0.0f,
                            0.0f,
                            1.0f};
  return out.Set(values);
}

// Gauss-Jordan elimination on the matrix joined to the identity. Rows are swapped by their
// pointers, and the data stays in place.
Matrix4& Matrix4::Inverse(Matrix4& out) const {
  float augmented[4][8];
  float* rows[4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      augmented[r][c] = At(r, c);
      augmented[r][c + 4] = r == c ? 1.0f : 0.0f;
    }
    rows[r] = augmented[r];
  }
  for (int p = 0; p < 4; ++p) {
    // Partial pivoting takes the row with the largest magnitude in column p.
    int pivot = p;
    for (int r = p + 1; r < 4; ++r)
      if (std::fabs(rows[r][p]) > std::fabs(rows[pivot][p])) pivot = r;
    if (pivot != p) {
      float* t = rows[p];
      rows[p] = rows[pivot];
      rows[pivot] = t;
    }
    for (int r = p + 1; r < 4; ++r) {
      const float factor = rows[r][p] / rows[p][p];
      for (int i = p; i < 8; ++i) rows[r][i] -= factor * rows[p][i];
    }
  }
  // Only the right half is updated here. The left entries read later, rows[r][p] for smaller p,
  // are left as they were, because every row below p already holds zero in column p.
  for (int p = 3; p >= 1; --p)
    for (int r = 0; r < p; ++r) {
      const float factor = rows[r][p] / rows[p][p];
      for (int i = 4; i < 8; ++i) rows[r][i] -= factor * rows[p][i];
    }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.At(r, c) = rows[r][c + 4] / rows[r][r];
  return out;
}

Vector4& Matrix4::GetEulerAngles(Vector4& out) const {
  // The angle order matches the RotationEuler layout, where this entry is -sin y.
  const float y = static_cast<float>(-std::asin(static_cast<double>(At(0, 2))));
  const float c = Cos(y);
  float x, z;
  // When cos y is within 0.0005 of zero, x and z cannot be told apart, so x is taken as 0 and the
  // whole turn goes into z.
  if (std::fabs(c) > 0.0005f) {
    x = static_cast<float>(std::atan2(static_cast<double>(At(1, 2) / c), static_cast<double>(At(2, 2) / c)));
    z = static_cast<float>(std::atan2(static_cast<double>(At(0, 1) / c), static_cast<double>(At(0, 0) / c)));
  } else {
    x = 0.0f;
    z = static_cast<float>(std::atan2(static_cast<double>(-At(1, 0)), static_cast<double>(At(1, 1))));
  }
  // Each angle is folded into [0, 2π], so y = -0.5 comes out as 5.7831855.
  return out.Set(FoldAngle(x), FoldAngle(y), FoldAngle(z), 1.0f);
}

}  // namespace KVR_Scenes
