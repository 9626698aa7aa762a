/*
 * Wraps one renderer 2D texture together with its pixel size. The texture comes from querying the
 * given object or, with no object, from the "default" texture resource, and the size is read once
 * from the texture's description. Draw, DrawStretched and DrawEx each fill a single sprite record
 * through DrawRecord and send it to the renderer.
 */
#include "TextureRes.h"

#include "../TextureManager.h"
#include "../draw_records.h"

namespace KVR_Scenes {

CTexture::CTexture(const char* name, IUnknown* rendererObject) : KVRObjectImpl(name, OBJECT_TYPE_TEXTURE) {
  if (rendererObject != nullptr) {
    // A failed query resets the pointer so the texture stays empty.
    if (FAILED(rendererObject->QueryInterface(IID_IRenderer_ITexture2D, reinterpret_cast<void**>(&texture_)))) {
      texture_ = nullptr;
      KVR_LOG_ENTRY("Create texture failed cause of unsuccessful interface query.", LOG_ERROR);
    }
  } else {
    KVR_LOG_ENTRY("Failed to create texture cause of NULL pointer.", LOG_MINOR);
    // Get returns a new reference, which is released below once GetRendererTexture has given this
    // texture its own.
    CTexture* fallback = TextureManager::GetInstance()->Get("default");
    if (fallback == nullptr || FAILED(fallback->GetRendererTexture(&texture_))) {
      texture_ = nullptr;
      KVR_LOG_ENTRY("Failed to set default texture.", LOG_ERROR);
    }
    if (fallback != nullptr) fallback->Release();
  }
  Texture2DDesc desc = {};
  // Without a texture, or if GetDesc fails, the size stays 0 by 0.
  if (texture_ != nullptr && SUCCEEDED(texture_->GetDesc(&desc))) {
    width_ = static_cast<int32_t>(desc.width);
    height_ = static_cast<int32_t>(desc.height);
  }
}

CTexture::~CTexture() { ReleaseAndClear(texture_); }

HRESULT CTexture::DrawRecord(int x, int y, int width, int height, const float rgb[3], uint8_t alpha, float angle,
                             const float* pivot) {
  if (texture_ == nullptr || g_module.renderer == nullptr) return E_FAIL;
  IRenderer::Sprite2DRecord record = NewSprite2DRecord();
  // DrawRecord takes the colour already as 0..1 floats; only the alpha is converted here.
  record.head.r = rgb[0], record.head.g = rgb[1], record.head.b = rgb[2];
  record.head.a = alpha / 255.0f;
  record.head.x = x, record.head.y = y;
  record.head.angle = angle;
  record.head.pivot = pivot;
  record.texture = texture_;
  record.modulateAlpha = 1;
  record.width = width, record.height = height;
  return g_module.renderer->DrawTextures(1, &record, nullptr);
}

HRESULT CTexture::Draw(int x, int y, uint8_t alpha) {
  static const float white[3] = {1.0f, 1.0f, 1.0f};
  // The texture is drawn at its own size with a white colour, so it appears untinted.
  return DrawRecord(x, y, width_, height_, white, alpha, 0.0f, nullptr);
}

HRESULT CTexture::DrawStretched(int x, int y, int width, int height, uint8_t alpha) {
  static const float white[3] = {1.0f, 1.0f, 1.0f};
  return DrawRecord(x, y, width, height, white, alpha, 0.0f, nullptr);
}

HRESULT CTexture::DrawEx(int x, int y, int width, int height, const uint8_t rgb[3], uint8_t alpha, float angle,
                         const Point* pivot) {
  if (rgb == nullptr) return E_POINTER;
  // Colour bytes map to 0..1, so 255 becomes 1.0.
  const float colour[3] = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
  float pivotXY[2];
  // The pivot buffer lives on the stack until DrawRecord returns.
  return DrawRecord(x, y, width, height, colour, alpha, angle, pivot != nullptr ? pivot->ToFloat2(pivotXY) : nullptr);
}

HRESULT CTexture::GetWidth(int* out) {
  if (out == nullptr) return E_POINTER;
  *out = width_;
  return S_OK;
}

HRESULT CTexture::GetHeight(int* out) {
  if (out == nullptr) return E_POINTER;
  *out = height_;
  return S_OK;
}

HRESULT CTexture::GetRendererTexture(IRenderer::ITexture2D** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (texture_ == nullptr) return E_FAIL;
  // The caller receives a reference of their own.
  return texture_->QueryInterface(IID_IRenderer_ITexture2D, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
