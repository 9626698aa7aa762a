// The renderer's bitmap font: a glyph texture and its own copy of the glyph table of codes 32
// and up.
#pragma once

#include <vector>

#include "CKVRRenderer.h"

class CKVRRenderer::CFont : public CRefCount,
                            public smart_pointers::CParentPtr<CKVRRenderer>,
                            public IRenderer::IFont {
 public:
  CFont(CKVRRenderer* renderer, ITexture2D* texture, const FontGlyph* glyphs, uint32_t glyphCount);
  ~CFont() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetTexture(ITexture2D** out) override;
  HRESULT MeasureText(const char* text, uint32_t* width, uint32_t* height) override;

  // The glyph of a character (code - 32 modulo 256; glyph 0 past the table), null for a font
  // without glyphs.
  const FontGlyph* GlyphFor(char character) const;
  ITexture2D* Texture() const { return texture_; }

 private:
  ITexture2D* texture_;
  std::vector<FontGlyph> glyphs_;
};
