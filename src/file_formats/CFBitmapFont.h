// A loaded bitmap font: its name, the index of its texture item and its glyph rectangles. One owner.
#pragma once

#include <vector>

#include <IFBitmapFont.h>

#include "counted_object.h"

class CFBitmapFont : public SingleOwnerObject<IFBitmapFont, IID_IFBitmapFont> {
 public:
  // Copies the name and desc.glyphCount glyphs from the table (a negative count is taken as 0).
  CFBitmapFont(const FontDesc& desc, const FontGlyph* glyphs);

  HRESULT GetDesc(FontDesc* out) override;
  HRESULT GetGlyphs(FontGlyph** out) override;

 private:
  ~CFBitmapFont() override = default;

  FontDesc desc_;
  std::vector<FontGlyph> glyphs_;
};
