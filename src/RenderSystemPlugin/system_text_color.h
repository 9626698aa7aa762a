// The system text's colour from four floats: each channel clamped to [0, 1] (NaN as 0), then
// value x 255 truncated, as ARGB.
#pragma once

#include <cstdint>

inline uint32_t SystemTextChannel(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return static_cast<uint32_t>(value * 255.0f);
}

inline uint32_t SystemTextColor(float r, float g, float b, float a) {
  return (SystemTextChannel(a) << 24) | (SystemTextChannel(r) << 16) | (SystemTextChannel(g) << 8) |
         SystemTextChannel(b);
}
