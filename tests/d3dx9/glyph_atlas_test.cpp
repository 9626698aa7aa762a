// The system font's atlas: cells of the requested advance and height, glyphs inside them.
#include "font/glyph_atlas.h"

#include <gtest/gtest.h>

namespace kvr::dx {
namespace {

// Adds up the coverage bytes of every pixel in a code's cell, stepping each row by the atlas
// width. Returns -1 when Cell has no cell for the code, as for '\n'.
int Coverage(const GlyphAtlas& a, unsigned char code) {
  int x, y, sum = 0;
  if (!a.Cell(code, &x, &y)) return -1;
  for (int r = 0; r < a.cellHeight; ++r)
    for (int c = 0; c < a.cellWidth; ++c) sum += a.coverage[size_t(y + r) * a.width + x + c];
  return sum;
}

TEST(GlyphAtlas, SystemFontCellsHoldTheirGlyphs) {
  GlyphAtlas atlas;
  std::string error;
  // 12 is the cell height and 7 the cell width, as the next two checks confirm.
  ASSERT_TRUE(BuildGlyphAtlas(SystemFontPath(false), 12, 7, &atlas, &error)) << error;
  EXPECT_EQ(atlas.cellWidth, 7);
  EXPECT_EQ(atlas.cellHeight, 12);
  EXPECT_EQ(Coverage(atlas, ' '), 0);
  // 255 * 8 is the coverage of eight fully covered pixels, so the cell holds a drawn glyph and not
  // just faint edges.
  EXPECT_GT(Coverage(atlas, 'H'), 255 * 8);
  EXPECT_GT(Coverage(atlas, 0xD4), 255 * 8);  // cp1251 capital EF
  EXPECT_LT(Coverage(atlas, '.'), Coverage(atlas, 'W'));
  EXPECT_EQ(Coverage(atlas, '\n'), -1);

  EXPECT_FALSE(BuildGlyphAtlas("/nonexistent/font.ttf", 12, 7, &atlas, &error));
  // A zero height is refused just as a missing font file is.
  EXPECT_FALSE(BuildGlyphAtlas(SystemFontPath(false), 0, 7, &atlas, &error));
}

}  // namespace
}  // namespace kvr::dx
