/*
 * Holds its own copy of a font description and glyph table and returns them through the interface
 * getters.
 */
#include "CFBitmapFont.h"

#include <cstring>

CFBitmapFont::CFBitmapFont(const FontDesc& desc, const FontGlyph* glyphs) : desc_(desc) {
  // Forces a terminator into the last byte, so the copied name always ends.
  desc_.name[sizeof(desc_.name) - 1] = '\0';
  if (desc_.glyphCount < 0 || glyphs == nullptr) desc_.glyphCount = 0;
  glyphs_.assign(glyphs, glyphs + desc_.glyphCount);
}

HRESULT CFBitmapFont::GetDesc(FontDesc* out) {
  if (out == nullptr) return E_POINTER;
  *out = desc_;
  return S_OK;
}

HRESULT CFBitmapFont::GetGlyphs(FontGlyph** out) {
  if (out == nullptr) return E_POINTER;
  *out = glyphs_.empty() ? nullptr : glyphs_.data();
  return glyphs_.empty() ? E_FAIL : S_OK;
}
