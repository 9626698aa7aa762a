/*
 * Tries every power-of-two atlas width from 16 to 4096, lays the cells out in rows at each width
 * and keeps the layout with the least area, the squarer one on a tie. Layout fills a row left to
 * right with a one-texel gap around each cell and starts a new row when the next cell would cross
 * the right edge.
 */
#include "atlas_packing.h"

#include <algorithm>

namespace kftgen {

namespace {

constexpr int32_t kGap = 1;
constexpr int32_t kMaxSide = 4096;

int32_t NextPowerOfTwo(int32_t v) {
  int32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Rows at the given atlas width; false when a cell does not fit at all.
bool Layout(const std::vector<int32_t>& widths, int32_t height, int32_t atlasWidth, AtlasLayout* out) {
  out->cells.clear();
  int32_t x = kGap, y = kGap;
  for (int32_t w : widths) {
    if (kGap + w + kGap > atlasWidth) return false;
    if (x + w + kGap > atlasWidth) {
      x = kGap;
      y += height + kGap;
    }
    out->cells.push_back({x, y});
    x += w + kGap;
  }
  out->width = atlasWidth;
  // Rounds the height up to a power of two: for cells 10 high in two rows, the second row starts
  // at y = 1 + 11 = 12, so 12 + 10 + 1 = 23 becomes 32.
  out->height = NextPowerOfTwo(y + height + kGap);
  return out->height <= kMaxSide;
}

}  // namespace

AtlasLayout PackCells(const std::vector<int32_t>& widths, int32_t height) {
  AtlasLayout best;
  for (int32_t w = 16; w <= kMaxSide; w <<= 1) {
    AtlasLayout candidate;
    if (!Layout(widths, height, w, &candidate)) continue;
    const int64_t area = int64_t(candidate.width) * candidate.height;
    const int64_t bestArea = int64_t(best.width) * best.height;
    // Equal areas: the squarer atlas wins.
    if (best.width == 0 || area < bestArea ||
        (area == bestArea && std::max(candidate.width, candidate.height) < std::max(best.width, best.height))) {
      best = candidate;
    }
  }
  // When no width fits, best keeps width 0, and callers test for that.
  return best;
}

}  // namespace kftgen
