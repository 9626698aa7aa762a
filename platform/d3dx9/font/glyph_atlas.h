// The system font's glyphs rasterised with FreeType into one coverage atlas: a fixed cell per
// character code of the ANSI code page (cp1251), monospaced at the requested advance.
#pragma once

#include <Unknwn.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvr::dx {

struct GlyphAtlas {
  int cellWidth = 0, cellHeight = 0;  // advance and line height in pixels
  int columns = 16, rows = 14;        // codes 32..255, 16 a row
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;      // width x height, top row first

  // Cell of a code in the atlas; false for codes without a glyph (control characters).
  bool Cell(unsigned char code, int* x, int* y) const;
};

// The font file used: DejaVu Sans Mono (bold for weights of 600 and above).
std::string SystemFontPath(bool bold);

// False when the font cannot be loaded; `error` says why.
bool BuildGlyphAtlas(const std::string& fontPath, int height, int width, GlyphAtlas* atlas, std::string* error);

}  // namespace kvr::dx
