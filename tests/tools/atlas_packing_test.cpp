// Shelf packing of the font cells: every cell inside the atlas with a clear texel around it,
// power-of-two sides, and a refusal when a cell cannot fit.
#include <gtest/gtest.h>

#include "atlas_packing.h"

namespace {

bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

TEST(AtlasPacking, CellsFitWithGapsInPowerOfTwoAtlases) {
  const struct {
    std::vector<int32_t> widths;
    int32_t height;
  } cases[] = {
      {std::vector<int32_t>(224, 11), 22},
      {{1}, 1},
      {{0, 5, 0, 300, 17}, 40},
      {std::vector<int32_t>(50, 2000), 30},
  };
  for (const auto& c : cases) {
    const kftgen::AtlasLayout layout = kftgen::PackCells(c.widths, c.height);
    ASSERT_EQ(layout.cells.size(), c.widths.size());
    EXPECT_TRUE(PowerOfTwo(layout.width)) << layout.width;
    EXPECT_TRUE(PowerOfTwo(layout.height)) << layout.height;
    for (size_t i = 0; i < c.widths.size(); ++i) {
      const kftgen::CellPlacement& p = layout.cells[i];
      EXPECT_GE(p.x, 1);
      EXPECT_GE(p.y, 1);
      EXPECT_LE(p.x + c.widths[i] + 1, layout.width);
      EXPECT_LE(p.y + c.height + 1, layout.height);
      for (size_t j = 0; j < i; ++j) {
        const kftgen::CellPlacement& q = layout.cells[j];
        const bool apart = p.y != q.y || p.x >= q.x + c.widths[j] + 1 || q.x >= p.x + c.widths[i] + 1;
        EXPECT_TRUE(apart) << i << " touches " << j;
      }
    }
  }
}

TEST(AtlasPacking, PicksTheSmallestAtlas) {
  // 16 cells of 14 x 14 fit 16 x 256, 32 x 128, 64 x 64 and 128 x 32 alike: the square one wins.
  const kftgen::AtlasLayout layout = kftgen::PackCells(std::vector<int32_t>(16, 14), 14);
  EXPECT_EQ(layout.width, 64);
  EXPECT_EQ(layout.height, 64);
}

TEST(AtlasPacking, RefusesCellsWiderThanTheLargestAtlas) {
  EXPECT_EQ(kftgen::PackCells({5000}, 10).width, 0);
  EXPECT_EQ(kftgen::PackCells({10}, 5000).width, 0);
}

}  // namespace
