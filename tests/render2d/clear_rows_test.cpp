// The screen rows a textured quad can change: leading and trailing rows whose sampled texels are
// all clear are left out; rows that reach past the texture's edge or a texel that is not clear
// are kept.
#include <gtest/gtest.h>

#include <vector>

#include "clear_rows.h"

namespace {

TEST(ClearRows, LeadingAndTrailingClearRowsAreLeftOut) {
  // 64 texel rows: 0-15 and 56-63 clear, the rest not.
  std::vector<uint8_t> ends(64, 0);
  for (int r = 0; r < 16; ++r) ends[r] = 1;
  for (int r = 56; r < 64; ++r) ends[r] = 1;
  const std::vector<uint8_t> none(64, 0), all(64, 1);
  const struct {
    const char* what;
    const std::vector<uint8_t>& clear;
    int64_t quadTop, quadHeight;
    int32_t shownTop, shownBottom;
    bool flipped, point;
    bool known;
    int32_t top, bottom;
  } cases[] = {
      // One texel a row at the nearest texel: each row its own.
      {"one to one", ends, 100, 64, 0, 600, false, true, true, 116, 156},
      {"upside down", ends, 100, 64, 0, 600, true, true, true, 108, 148},
      {"clipped", ends, 100, 64, 120, 150, false, true, true, 120, 150},
      {"nothing clear", none, 100, 64, 0, 600, false, true, true, 100, 164},
      {"only clear rows shown", all, 100, 64, 110, 130, false, true, true, 130, 130},
      // Filtered, the first and last rows reach past the texture's edge.
      {"one to one filtered", ends, 100, 64, 0, 600, false, false, true, 100, 164},
      // Half size: two texel rows a pixel, none past the edge.
      {"half size", ends, 0, 32, 0, 600, false, false, true, 8, 28},
      {"twice the size, edges not shown", ends, 0, 128, 10, 120, false, false, true, 31, 113},
      {"not shown", ends, 100, 64, 300, 600, false, true, false, 0, 0},
      {"no height", ends, 100, 0, 0, 600, false, true, false, 0, 0},
      {"no rows", {}, 100, 64, 0, 600, false, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    int32_t top = -1, bottom = -1;
    ASSERT_EQ(RowsThatChange(c.clear, c.quadTop, c.quadHeight, c.shownTop, c.shownBottom, c.flipped, c.point, top, bottom),
              c.known)
        << c.what;
    if (!c.known) continue;
    EXPECT_EQ(top, c.top) << c.what;
    EXPECT_EQ(bottom, c.bottom) << c.what;
  }
}

}  // namespace
