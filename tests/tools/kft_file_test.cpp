// The game's font, DrunkC_18.kft, read back with a reader of the test's own: the header layout,
// the atlas, and each cell checked against FreeType's own rendering of the expected character.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "kft_font.h"
#include "test_files.h"

namespace {

using tools_test::LE32;

// The cell of one character code in the atlas: top-left corner, width and height in texels.
struct Glyph {
  int32_t x, y, w, h;
};

// The font as ReadKft reads it. bitmap holds one coverage byte per texel, row-major, width wide.
struct KftFile {
  int32_t width = 0, height = 0;
  std::vector<Glyph> glyphs;
  std::vector<uint8_t> bitmap;

  // Sum of the coverage inside glyph k's cell.
  long Ink(int k) const {
    const Glyph& g = glyphs[k];
    long sum = 0;
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) sum += bitmap[size_t(g.y + y) * width + size_t(g.x + x)];
    return sum;
  }
};

// 3596 = 12 bytes of version, width and height, plus 224 records of 16 bytes each (3584).
constexpr size_t kHeader = 3596;

KftFile ReadKft(const std::vector<uint8_t>& bytes) {
  KftFile f;
  // A short file or a version byte other than 1 yields a KftFile with no glyphs, which SetUp
  // rejects.
  if (bytes.size() < kHeader || bytes[0] != 1) return f;
  f.width = int32_t(LE32(&bytes[4]));
  f.height = int32_t(LE32(&bytes[8]));
  // The 224 records cover codes 32..255, so record k belongs to code 32 + k.
  for (int k = 0; k < 224; ++k) {
    const uint8_t* p = &bytes[12 + 16 * k];
    f.glyphs.push_back({int32_t(LE32(p)), int32_t(LE32(p + 4)), int32_t(LE32(p + 8)), int32_t(LE32(p + 12))});
  }
  // The coverage is everything after the header. The exact size is checked in
  // HeaderAtlasAndCellsAreWellFormed.
  f.bitmap.assign(bytes.begin() + kHeader, bytes.end());
  return f;
}

bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

class GameFont : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = tools_test::ReadFile(tools_test::DataPath("DrunkC_18.kft"));
    font_ = ReadKft(bytes_);
    // A fatal failure here makes gtest skip the test body, so the tests never index a short glyph
    // list.
    ASSERT_EQ(font_.glyphs.size(), 224u) << "missing or unreadable font";
  }
  std::vector<uint8_t> bytes_;
  KftFile font_;
};

TEST_F(GameFont, HeaderAtlasAndCellsAreWellFormed) {
  EXPECT_EQ(bytes_[0], 1);
  EXPECT_TRUE(PowerOfTwo(font_.width)) << font_.width;
  EXPECT_TRUE(PowerOfTwo(font_.height)) << font_.height;
  // One coverage byte per texel, so the file is exactly the header plus width * height bytes.
  ASSERT_EQ(bytes_.size(), kHeader + size_t(font_.width) * font_.height);
  // Every cell must share the first cell's height, and that height is at least the 18-pixel size.
  const int32_t cellHeight = font_.glyphs[0].h;
  EXPECT_GE(cellHeight, 18);
  for (int k = 0; k < 224; ++k) {
    const Glyph& g = font_.glyphs[k];
    SCOPED_TRACE("code " + std::to_string(32 + k));
    EXPECT_EQ(g.h, cellHeight);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.w, font_.width);
    EXPECT_LE(g.y + g.h, font_.height);
  }
}

TEST_F(GameFont, CellsDoNotOverlap) {
  for (int a = 0; a < 224; ++a) {
    for (int b = a + 1; b < 224; ++b) {
      const Glyph& p = font_.glyphs[a];
      const Glyph& q = font_.glyphs[b];
      // Zero-width cells hold no texels and may sit anywhere, so they are skipped. Cells that only
      // touch edges count as apart.
      if (p.w == 0 || q.w == 0) continue;
      const bool apart = p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y || q.y + q.h <= p.y;
      EXPECT_TRUE(apart) << "codes " << 32 + a << " and " << 32 + b;
    }
  }
}

TEST_F(GameFont, SpaceIsBlankButWideAndTheUnassignedByteIsEmpty) {
  EXPECT_GT(font_.glyphs[0].w, 0);  // glyph 0 is every unknown character's stand-in
  EXPECT_EQ(font_.Ink(0), 0);
  // The byte the test name calls unassigned (0x98) and 0x7F must have zero width.
  EXPECT_EQ(font_.glyphs[0x98 - 32].w, 0);
  EXPECT_EQ(font_.glyphs[0x7F - 32].w, 0);
}

TEST_F(GameFont, CyrillicLettersAreAllDrawn) {
  std::vector<int> codes = {0xA8, 0xB8};
  // 0xA8 and 0xB8 are Ё and ё in Windows-1251, and 0xC0..0xFF are А..я.
  for (int c = 0xC0; c <= 0xFF; ++c) codes.push_back(c);
  for (int c : codes) {
    EXPECT_GT(font_.glyphs[c - 32].w, 0) << "code " << c;
    // The ink must exceed that of ten fully covered texels, so a cell cannot pass with only faint
    // traces.
    EXPECT_GT(font_.Ink(c - 32), 255 * 10) << "code " << c;
  }
}

// Each cell is as wide as FreeType's advance of the character the byte stands for in
// Windows-1251, and holds that character's ink: so 'A' (65) is entry 33, and Ж is at 0xC6.
TEST_F(GameFont, CellsHoldTheCharactersOfTheirCodes) {
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, KVR_DEJAVU_SANS, 0, &face), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 18), 0);
  const struct {
    int code;
    FT_ULong unicode;
  } cases[] = {{65, 'A'}, {32 + 33, 'A'}, {'g', 'g'}, {'W', 'W'}, {0xC0, 0x0410}, {0xC6, 0x0416},
               {0xFF, 0x044F}, {0xA8, 0x0401}, {0xB8, 0x0451}, {0xB9, 0x2116}, {0x88, 0x20AC}};
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    ASSERT_EQ(FT_Load_Char(face, c.unicode, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    long ink = 0;
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned x = 0; x < bm.width; ++x) ink += bm.buffer[r * bm.pitch + x];
    const int k = c.code - 32;
    // The advance is 26.6 fixed point, so adding 32 and shifting by 6 rounds to whole pixels: 650
    // gives (650 + 32) >> 6 = 10.
    EXPECT_EQ(font_.glyphs[k].w, (face->glyph->advance.x + 32) >> 6);
    // The cell may cut off a sliver of overhang, never more.
    EXPECT_LE(font_.Ink(k), ink);
    // At least 90% of FreeType's ink must be inside the cell.
    EXPECT_GE(font_.Ink(k), ink * 9 / 10);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST(KftRendering, MissingFontOrBadSizeIsAnError) {
  kftgen::KftFont font;
  std::string error;
  // A missing font file and a zero pixel size must each fail with a message naming the cause.
  EXPECT_FALSE(kftgen::RenderKftFont("/nonexistent/font.ttf", 18, &font, &error));
  EXPECT_NE(error.find("cannot open font"), std::string::npos) << error;
  EXPECT_FALSE(kftgen::RenderKftFont(KVR_DEJAVU_SANS, 0, &font, &error));
  EXPECT_NE(error.find("pixel size"), std::string::npos) << error;
}

TEST(KftRendering, SerializedHeaderMatchesTheLayout) {
  kftgen::KftFont font;
  std::string error;
  // Size 9 renders a different font from the 18-pixel file, and SerializeKft's bytes must read
  // back to the same layout and coverage.
  ASSERT_TRUE(kftgen::RenderKftFont(KVR_DEJAVU_SANS, 9, &font, &error)) << error;
  const KftFile back = ReadKft(kftgen::SerializeKft(font));
  ASSERT_EQ(back.glyphs.size(), 224u);
  EXPECT_EQ(back.width, font.width);
  EXPECT_EQ(back.height, font.height);
  EXPECT_EQ(back.glyphs[33].x, font.glyphs[33].x);
  EXPECT_EQ(back.glyphs[33].w, font.glyphs[33].width);
  EXPECT_EQ(back.bitmap, font.coverage);
}

}  // namespace
