// CTexture: one renderer texture with its size, drawn as a 2D sprite. Without a renderer
// texture it is empty: size 0 and every draw fails without reaching the renderer.
#pragma once

#include <ITexture.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class CTexture : public KVRObjectImpl<ITexture, Counting::Counted, IID_ITexture> {
 public:
  // A null object takes the "default" texture's picture.
  CTexture(const char* name, IUnknown* rendererObject);
  ~CTexture() override;

  HRESULT Draw(int x, int y, uint8_t alpha) override;
  HRESULT DrawStretched(int x, int y, int width, int height, uint8_t alpha) override;
  HRESULT DrawEx(int x, int y, int width, int height, const uint8_t rgb[3], uint8_t alpha, float angle,
                 const Point* pivot) override;
  HRESULT GetWidth(int* out) override;
  HRESULT GetHeight(int* out) override;
  HRESULT GetRendererTexture(IRenderer::ITexture2D** out) override;

  IRenderer::ITexture2D* GetRendererTexturePtr() const { return texture_; }

 private:
  HRESULT DrawRecord(int x, int y, int width, int height, const float rgb[3], uint8_t alpha, float angle,
                     const float* pivot);

  int32_t width_ = 0;
  int32_t height_ = 0;
  IRenderer::ITexture2D* texture_ = nullptr;
};

}  // namespace KVR_Scenes
