// A kft bitmap font in memory: 224 glyph cells (codes 32-255 in Windows-1251) in one 8-bit
// coverage atlas, and its file form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kftgen {

constexpr int kFirstCode = 32;
constexpr int kGlyphCount = 224;
constexpr size_t kHeaderSize = 12 + kGlyphCount * 16;

struct GlyphCell {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

struct KftFont {
  int32_t width = 0, height = 0;
  GlyphCell glyphs[kGlyphCount];
  std::vector<uint8_t> coverage;  // width x height, rows top to bottom
};

// Renders the font file at the given pixel size. Every cell is the glyph's advance wide and the
// line's full height tall, with the glyph drawn on a common baseline, so that a text laid out
// cell after cell reads as set type. Returns false with a message in *error.
bool RenderKftFont(const std::string& fontPath, int pixelSize, KftFont* font, std::string* error);

// The file bytes: version 1, three zero bytes, int32 width and height, the 224 cells, the atlas.
std::vector<uint8_t> SerializeKft(const KftFont& font);

}  // namespace kftgen
