// CFont: a renderer bitmap font and its glyph texture as a texture resource. An empty font
// (the renderer gave no font or no texture) answers every operation with E_FAIL.
#pragma once

#include <IFont.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class CTexture;

class CFont : public KVRObjectImpl<IFont, Counting::Counted, IID_IFont> {
 public:
  // Registers the glyph texture with the texture manager under the font's name.
  CFont(const char* name, IUnknown* rendererObject);
  ~CFont() override;

  HRESULT DrawText(const char* text, int x, int y, const uint8_t colour[3], uint8_t alpha, float scale, float angle,
                   const Point* pivot) override;
  HRESULT GetTexture(ITexture** out) override;
  HRESULT GetTextWidth(const char* text, int* width) override;
  HRESULT GetTextHeight(const char* text, int* height) override;
  HRESULT MeasureText(const char* text, int* width, int* height) override;
  HRESULT GetRendererFont(IRenderer::IFont** out) override;

  IRenderer::IFont* GetRendererFontPtr() const { return font_; }

 private:
  IRenderer::IFont* font_ = nullptr;
  CTexture* texture_ = nullptr;
};

}  // namespace KVR_Scenes
