// Rectangle helpers of the controls' layouts.
#pragma once

#include <algorithm>
#include <cstdint>

#include <KVRMath.h>

namespace KVR_Scenes {

// Positions are worked out wide (margins and sizes come from callers and fonts) and kept in range.
inline int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}

// The rectangle shrunk by `inset` on every side; along an axis too short for that it shrinks to
// its middle instead, so the result never turns inside out or leaves the rectangle.
inline Rect InsetWithin(const Rect& r, int32_t inset) {
  const int32_t dx = std::min(inset, (r.right - r.left) / 2);
  const int32_t dy = std::min(inset, (r.bottom - r.top) / 2);
  return Rect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}

}  // namespace KVR_Scenes
