// A named texture of the scenes plugin, drawn as a 2D sprite through the renderer.
#pragma once

#include <IKVRObject.h>
#include <IRenderer.h>
#include <KVRMath.h>

inline constexpr IID IID_ITexture = {0xA48C05A9, 0x0D1C, 0x4EA7, {0x8F, 0x12, 0x70, 0x72, 0xEF, 0x76, 0x5B, 0xDE}};

struct ITexture : public IKVRObject {
  virtual HRESULT Draw(int x, int y, uint8_t alpha) = 0;
  virtual HRESULT DrawStretched(int x, int y, int width, int height, uint8_t alpha) = 0;
  // Tinted and rotated by angle (radians) about the pivot (null: no pivot).
  virtual HRESULT DrawEx(int x, int y, int width, int height, const uint8_t rgb[3], uint8_t alpha, float angle,
                         const KVR_Scenes::Point* pivot) = 0;
  virtual HRESULT GetWidth(int* out) = 0;
  virtual HRESULT GetHeight(int* out) = 0;
  virtual HRESULT GetRendererTexture(IRenderer::ITexture2D** out) = 0;  // a new reference
};
