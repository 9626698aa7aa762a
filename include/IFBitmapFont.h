// A loaded bitmap font item of a file transfer (kind RESOURCE_KIND_BITMAP_FONT): the glyph
// rectangles of character codes 32 to 255 (index code - 32) in the font's texture, which is the
// transfer's item at the texture item index. One owner: the first Release destroys it.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IFBitmapFont = {0xBF4FED3E, 0x4C3D, 0x4E23, {0x83, 0x7A, 0xBE, 0xF4, 0xDB, 0x92, 0x7C, 0x76}};

struct FontGlyph {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct FontDesc {
  char name[64];
  int32_t textureItem;  // index of the font's texture in the same transfer
  int32_t glyphCount;   // 224
};

struct IFBitmapFont : public IUnknown {
  virtual HRESULT GetDesc(FontDesc* out) = 0;
  virtual HRESULT GetGlyphs(FontGlyph** out) = 0;  // owned by the font; null and E_FAIL when none
};
