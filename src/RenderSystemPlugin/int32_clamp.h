// Screen and texel coordinates computed wide (int64 sums, float products) and brought back into
// int32 by clamping, never by an overflowing conversion.
#pragma once

#include <algorithm>
#include <cstdint>

inline int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}

// Truncated towards zero; NaN gives 0.
inline int32_t TruncateToInt32(float value) {
  if (!(value == value)) return 0;
  return static_cast<int32_t>(std::clamp<double>(value, INT32_MIN, INT32_MAX));
}
