// A named bitmap font of the scenes plugin: draws and measures one line of Windows-1251 text.
#pragma once

#include <IRenderer.h>
#include <ITexture.h>

inline constexpr IID IID_IFont = {0x3123141D, 0xBC2B, 0x48FA, {0x83, 0xBE, 0x04, 0x79, 0x09, 0x7F, 0xF0, 0x70}};

struct IFont : public IKVRObject {
  // Rotated by angle (radians) about the pivot (null: no pivot); scale applies to both axes.
  virtual HRESULT DrawText(const char* text, int x, int y, const uint8_t colour[3], uint8_t alpha, float scale,
                           float angle, const KVR_Scenes::Point* pivot) = 0;
  virtual HRESULT GetTexture(ITexture** out) = 0;
  virtual HRESULT GetTextWidth(const char* text, int* width) = 0;
  virtual HRESULT GetTextHeight(const char* text, int* height) = 0;
  // Unscaled: the sum of the glyph widths and the tallest glyph.
  virtual HRESULT MeasureText(const char* text, int* width, int* height) = 0;
  virtual HRESULT GetRendererFont(IRenderer::IFont** out) = 0;
};
