#include "clear_rows.h"

#include <algorithm>
#include <cmath>

namespace {

// Far more than the rasteriser's error in a texture coordinate, far less than a texel.
constexpr double kRoundingTexels = 1.0 / 16;

}  // namespace

bool RowsThatChange(const std::vector<uint8_t>& clear, int64_t quadTop, int64_t quadHeight, int32_t shownTop,
                    int32_t shownBottom, bool flipped, bool point, int32_t& top, int32_t& bottom) {
  const int64_t texRows = static_cast<int64_t>(clear.size());
  const int64_t first = std::max<int64_t>(quadTop, shownTop), end = std::min(quadTop + quadHeight, int64_t{shownBottom});
  if (texRows == 0 || quadHeight <= 0 || first >= end) return false;
  // Texel rows a pixel row can sample at its centre (the quad's corners sit half a pixel before
  // the pixel centres): the nearest, or the two that linear filtering blends, widened a little for
  // rounding. Rows reaching past the texture's edge depend on the address mode and count as changing.
  const double step = static_cast<double>(texRows) / static_cast<double>(quadHeight);
  const double reach = (point ? 0.0 : 0.5) + kRoundingTexels;
  auto changes = [&](int64_t y) {
    const double t = (static_cast<double>(y - quadTop) + 0.5) * step;
    const double lo = std::floor(t - reach), hi = std::floor(t + reach);
    if (lo < 0 || hi >= static_cast<double>(texRows)) return true;
    for (int64_t r = static_cast<int64_t>(lo); r <= static_cast<int64_t>(hi); ++r)
      if (!clear[static_cast<size_t>(flipped ? texRows - 1 - r : r)]) return true;
    return false;
  };
  int64_t from = first, to = end;
  while (from < to && !changes(from)) ++from;
  while (to > from && !changes(to - 1)) --to;
  top = static_cast<int32_t>(from);
  bottom = static_cast<int32_t>(to);
  return true;
}
