// FreeType rasterising of the system font.
#include "font/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>

namespace kvr::dx {
namespace {

// cp1251 -> Unicode for the Cyrillic block; other high codes fall back to Latin-1.
uint32_t CodePoint(unsigned char c) {
  // Codes 0xC0..0xFF map in order onto U+0410..U+044F; for example, 0xC1 becomes U+0411. Codes
  // below 0xC0, other than the two special cases, pass through unchanged.
  if (c >= 0xC0) return 0x0410 + (c - 0xC0);
  if (c == 0xA8) return 0x0401;
  if (c == 0xB8) return 0x0451;
  return c;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

// Codes from 32 upward fill the grid row by row, 16 to a row. 'A' (65) is index 33, which is
// column 1, row 2, at (cellWidth, 2 * cellHeight). Code 255 lands in row 13, the last of 14.
bool GlyphAtlas::Cell(unsigned char code, int* x, int* y) const {
  if (code < 32) return false;
  int index = code - 32;
  *x = (index % columns) * cellWidth;
  *y = (index / columns) * cellHeight;
  return true;
}

// Returns the first candidate that exists. If none exists, the first path is returned anyway and
// BuildGlyphAtlas reports the load failure.
std::string SystemFontPath(bool bold) {
  const char* candidates[] = {bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
                                   : "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  for (const char* c : candidates)
    if (Exists(c)) return c;
  return candidates[0];
}

bool BuildGlyphAtlas(const std::string& fontPath, int height, int width, GlyphAtlas* atlas, std::string* error) {
  // A width of 0 is allowed and means the advance is taken from the font.
  if (height <= 0 || height > 256 || width < 0 || width > 256) {
    *error = "font size out of range";
    return false;
  }
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    *error = "FreeType failed to start";
    return false;
  }
  if (FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)) != 0) {
    *error = "cannot load font " + fontPath;
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return false;
  }
  // FreeType metrics are in 26.6 fixed point. Adding 63 and shifting right by 6 rounds up to whole
  // pixels, so 615 becomes 10.
  int advance = width > 0 ? width : static_cast<int>((face->size->metrics.max_advance + 63) >> 6);
  int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  atlas->cellWidth = std::max(1, advance);
  atlas->cellHeight = height;
  atlas->width = atlas->columns * atlas->cellWidth;
  atlas->height = atlas->rows * atlas->cellHeight;
  atlas->coverage.assign(size_t(atlas->width) * atlas->height, 0);
  // Starts at 33 because space has no glyph to draw. DEL and 0x80..0x9F are skipped, and a
  // character the font lacks simply leaves its cell empty.
  for (int code = 33; code < 256; ++code) {
    if (code == 127 || (code >= 0x80 && code < 0xA0)) continue;
    if (FT_Load_Char(face, CodePoint(static_cast<unsigned char>(code)), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    int cx, cy;
    atlas->Cell(static_cast<unsigned char>(code), &cx, &cy);
    // Centre the glyph horizontally in its cell, baseline at the ascender; clip to the cell.
    int gx = (atlas->cellWidth - static_cast<int>((face->glyph->advance.x + 63) >> 6)) / 2 + face->glyph->bitmap_left;
    int gy = ascender - face->glyph->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned c = 0; c < bm.width; ++c) {
        int x = gx + static_cast<int>(c), y = gy + static_cast<int>(r);
        // Pixels outside the cell are dropped so that a wide or tall glyph cannot write into its
        // neighbours.
        if (x < 0 || y < 0 || x >= atlas->cellWidth || y >= atlas->cellHeight) continue;
        uint8_t v = bm.buffer[r * static_cast<unsigned>(std::abs(bm.pitch)) + c];
        atlas->coverage[size_t(cy + y) * atlas->width + cx + x] = v;
      }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return true;
}

}  // namespace kvr::dx
