/*
 * Wraps a renderer bitmap font and exposes its glyph texture as a texture resource named after the
 * font. The constructor gets the font by querying the renderer object, then wraps the font's
 * texture in a CTexture and registers it with the texture manager. Drawing sends one text record
 * to the renderer, and every measuring call goes through MeasureText.
 */
#include "FontRes.h"

#include "../TextureManager.h"
#include "../draw_records.h"

namespace KVR_Scenes {

CFont::CFont(const char* name, IUnknown* rendererObject) : KVRObjectImpl(name, OBJECT_TYPE_FONT) {
  IRenderer::ITexture2D* glyphs = nullptr;
  // All four steps must succeed. Any failure leaves the font with neither a font nor a texture, so
  // every later call fails.
  if (rendererObject != nullptr &&
      SUCCEEDED(rendererObject->QueryInterface(IID_IRenderer_IFont, reinterpret_cast<void**>(&font_))) &&
      font_ != nullptr && SUCCEEDED(font_->GetTexture(&glyphs)) && glyphs != nullptr) {
    // texture_ keeps the reference from new; adding it to the texture manager does not hand that
    // reference over.
    texture_ = new CTexture(name_.c_str(), glyphs);
    glyphs->Release();
    TextureManager::GetInstance()->Add(texture_);
    return;
  }
  // This covers the case where a font was found but it has no texture: the font is released as
  // well.
  ReleaseAndClear(glyphs);
  ReleaseAndClear(font_);
  KVR_LOG_ENTRY("CFont: failed to create font **" + name_ + "**.", LOG_ERROR);
}

CFont::~CFont() {
  ReleaseAndClear(font_);
  ReleaseAndClear(texture_);
}

HRESULT CFont::DrawText(const char* text, int x, int y, const uint8_t colour[3], uint8_t alpha, float scale,
                        float angle, const Point* pivot) {
  if (font_ == nullptr || g_module.renderer == nullptr || colour == nullptr) return E_FAIL;
  IRenderer::Text2DRecord record = NewText2DRecord();
  // Colour bytes map to 0..1, so 255 becomes 1.0 and 128 becomes about 0.502.
  record.head.r = colour[0] / 255.0f, record.head.g = colour[1] / 255.0f, record.head.b = colour[2] / 255.0f;
  record.head.a = alpha / 255.0f;
  record.head.x = x, record.head.y = y;
  record.head.angle = angle;
  float pivotXY[2];
  // The pivot points into a stack buffer that stays valid until DrawText returns.
  record.head.pivot = pivot != nullptr ? pivot->ToFloat2(pivotXY) : nullptr;
  record.text = text;
  record.scaleX = record.scaleY = scale;
  record.font = font_;
  return g_module.renderer->DrawText(1, &record, nullptr);
}

HRESULT CFont::GetTexture(ITexture** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (texture_ == nullptr) return E_FAIL;
  return texture_->QueryInterface(IID_ITexture, reinterpret_cast<void**>(out));
}

HRESULT CFont::MeasureText(const char* text, int* width, int* height) {
  // Outputs are zeroed first, so every failure leaves 0 in whichever outputs were given.
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  if (font_ == nullptr || text == nullptr || width == nullptr || height == nullptr) return E_FAIL;
  uint32_t w = 0, h = 0;
  const HRESULT result = font_->MeasureText(text, &w, &h);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return result;
}

// Both helpers need MeasureText's two outputs, so they supply a throwaway for the one they do not
// return.
HRESULT CFont::GetTextWidth(const char* text, int* width) {
  int height = 0;
  return MeasureText(text, width, &height);
}

HRESULT CFont::GetTextHeight(const char* text, int* height) {
  int width = 0;
  return MeasureText(text, &width, height);
}

HRESULT CFont::GetRendererFont(IRenderer::IFont** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (font_ == nullptr) return E_FAIL;
  return font_->QueryInterface(IID_IRenderer_IFont, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
