/*
 * Renders the Windows-1251 codes 32-255 of a font with FreeType, packs one cell per code into an
 * 8-bit coverage atlas and turns the result into file bytes. RenderKftFont first renders every
 * glyph to measure a common ascent and descent. It then asks PackCells to place cells as wide as
 * each glyph's advance. Last, it copies each glyph's gray bitmap into its cell against the shared
 * baseline. SerializeKft writes the header, the cell table and the atlas, with every integer
 * little-endian.
 */
#include "kft_font.h"

#include <kvr_win32_host.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

#include "atlas_packing.h"

namespace kftgen {

namespace {

// The Unicode code point of a Windows-1251 byte; 0 for the bytes that draw nothing: the control
// character DEL (0x7F) and the one unassigned byte (0x98).
uint32_t CodePointOf(int code) {
  // Without this test DEL would convert to U+007F and be looked up in the face like a drawable
  // character.
  if (code == 0x7F) return 0;
  const char text[2] = {static_cast<char>(code), 0};
  const std::string utf8 = KvrCp1251ToUtf8(text);
  const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
  uint32_t cp = 0;
  // Decodes one to three UTF-8 bytes by hand; for example, the bytes D0 90 give (0x10 << 6) | 0x10
  // = 0x410, and a longer result leaves cp at 0, an empty cell.
  if (utf8.size() == 1) cp = b[0];
  else if (utf8.size() == 2) cp = ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
  else if (utf8.size() == 3) cp = ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
  // A replacement character from the conversion also gives an empty cell.
  return cp == 0xFFFD ? 0 : cp;
}

struct RenderedGlyph {
  int32_t advance = 0;
  int32_t left = 0, top = 0;  // bitmap origin relative to the pen and the baseline
  int32_t rows = 0, columns = 0;
  std::vector<uint8_t> pixels;  // rows x columns
};

struct FreeTypeLibrary {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeLibrary() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// Fails when the face has no glyph for the code point, when loading fails, or when a non-empty
// bitmap is not 8-bit gray; an empty bitmap such as a space's passes in any mode.
bool RenderGlyph(FT_Face face, uint32_t codePoint, RenderedGlyph* out) {
  const FT_UInt index = FT_Get_Char_Index(face, codePoint);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && slot->bitmap.rows > 0) return false;
  // The advance is 26.6 fixed point, and adding 32 before the shift rounds to the nearest pixel:
  // 600 (9.375 px) gives 632 >> 6 = 9.
  out->advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  out->left = slot->bitmap_left;
  out->top = slot->bitmap_top;
  out->rows = static_cast<int32_t>(slot->bitmap.rows);
  out->columns = static_cast<int32_t>(slot->bitmap.width);
  out->pixels.resize(size_t(out->rows) * out->columns);
  for (int32_t r = 0; r < out->rows; ++r) {
    // The pitch can exceed the width because rows may be padded, so each row is copied on its own
    // into the tightly packed pixels.
    const unsigned char* row = slot->bitmap.buffer + ptrdiff_t(r) * slot->bitmap.pitch;
    std::copy(row, row + out->columns, out->pixels.begin() + ptrdiff_t(r) * out->columns);
  }
  return true;
}

// Low byte first: 0x01020304 is written as 04 03 02 01.
void PutLE32(std::vector<uint8_t>* out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

bool RenderKftFont(const std::string& fontPath, int pixelSize, KftFont* font, std::string* error) {
  FreeTypeLibrary ft;
  if (FT_Init_FreeType(&ft.library) != 0) {
    *error = "cannot initialise FreeType";
    return false;
  }
  if (FT_New_Face(ft.library, fontPath.c_str(), 0, &ft.face) != 0) {
    *error = "cannot open font " + fontPath;
    return false;
  }
  if (pixelSize < 4 || pixelSize > 256 || FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixelSize)) != 0) {
    *error = "unusable pixel size " + std::to_string(pixelSize);
    return false;
  }

  // Line box: the face's ascender and descender, widened to the tallest glyph actually drawn.
  std::vector<RenderedGlyph> glyphs(kGlyphCount);
  // Rounds the 26.6 metrics up to whole pixels; the descender is negative in FreeType, so it is
  // negated first.
  int32_t ascent = int32_t((ft.face->size->metrics.ascender + 63) >> 6);
  int32_t descent = int32_t((-ft.face->size->metrics.descender + 63) >> 6);
  for (int k = 0; k < kGlyphCount; ++k) {
    const int code = kFirstCode + k;
    const uint32_t cp = CodePointOf(code);
    // A skipped code keeps a default glyph with advance 0, so its cell is zero wide and holds no
    // ink.
    if (cp == 0) continue;  // an empty cell
    if (!RenderGlyph(ft.face, cp, &glyphs[k])) {
      char text[64];
      std::snprintf(text, sizeof text, "font has no glyph for code %d (U+%04X)", code, unsigned(cp));
      *error = text;
      return false;
    }
    ascent = std::max(ascent, glyphs[k].top);
    // Ink below the baseline: a bitmap 12 rows tall with top 9 reaches 3 pixels down.
    descent = std::max(descent, glyphs[k].rows - glyphs[k].top);
  }
  const int32_t cellHeight = ascent + descent;

  std::vector<int32_t> widths;
  for (const RenderedGlyph& g : glyphs) widths.push_back(g.advance);
  const AtlasLayout layout = PackCells(widths, cellHeight);
  // PackCells leaves the width at 0 when no power-of-two width up to 4096 keeps the height within
  // 4096.
  if (layout.width == 0) {
    *error = "glyphs do not fit into a 4096 x 4096 atlas";
    return false;
  }

  font->width = layout.width;
  font->height = layout.height;
  font->coverage.assign(size_t(layout.width) * layout.height, 0);
  for (int k = 0; k < kGlyphCount; ++k) {
    const RenderedGlyph& g = glyphs[k];
    GlyphCell& cell = font->glyphs[k];
    cell = {layout.cells[k].x, layout.cells[k].y, g.advance, cellHeight};
    // The cell is the advance box: ink beyond it (a slight overhang of a few glyphs) is cut off.
    for (int32_t r = 0; r < g.rows; ++r) {
      // Bitmap row r lands ascent - top + r rows below the cell's top, so every glyph's baseline
      // sits at cell row ascent; with ascent 14 and top 10, row 0 goes to cell row 4.
      const int32_t y = ascent - g.top + r;
      for (int32_t c = 0; c < g.columns; ++c) {
        const int32_t x = g.left + c;
        if (x < 0 || x >= cell.width || y < 0 || y >= cellHeight) continue;
        uint8_t& dst = font->coverage[size_t(cell.y + y) * layout.width + size_t(cell.x + x)];
        dst = std::max(dst, g.pixels[size_t(r) * g.columns + c]);
      }
    }
  }
  return true;
}

std::vector<uint8_t> SerializeKft(const KftFont& font) {
  // Version 1 and three zero bytes, then width and height, make the 12-byte start that kHeaderSize
  // counts, followed by 16 bytes per cell.
  std::vector<uint8_t> out = {1, 0, 0, 0};
  out.reserve(kHeaderSize + font.coverage.size());
  PutLE32(&out, font.width);
  PutLE32(&out, font.height);
  for (const GlyphCell& g : font.glyphs) {
    PutLE32(&out, g.x);
    PutLE32(&out, g.y);
    PutLE32(&out, g.width);
    PutLE32(&out, g.height);
  }
  // The atlas follows the cell table, one byte per texel, row by row from the top.
  out.insert(out.end(), font.coverage.begin(), font.coverage.end());
  return out;
}

}  // namespace kftgen
