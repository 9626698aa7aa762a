// GlowKVRGraphics: the glow library's graphics device inside the scenes plugin. It draws
// nothing itself: particle images become textures of the texture manager, and each batch of
// particle quads becomes sprite cells in the 2D manager's frame queue. Layers without an image
// draw with a 1x1 white texture of the device. Made and destroyed by the particle manager.
#pragma once

#include <vector>

#include <IRenderer.h>

#include "GlowGraphics.h"

namespace GlowParticles {

class GlowTexture;

class GlowKVRGraphics : public GlowGraphics::IDevice {
 public:
  GlowKVRGraphics() = default;
  ~GlowKVRGraphics() override;
  GlowKVRGraphics(const GlowKVRGraphics&) = delete;
  GlowKVRGraphics& operator=(const GlowKVRGraphics&) = delete;

  int SetRenderMode(int mode, int value) override;
  int SetBlendMode(int source, int destination) override;
  int CreateVertexBuffer(GlowGraphics::IVertexBuffer** out, int vertexCount, int stride, unsigned format,
                         int flags) override;
  int CreateIndexBuffer(GlowGraphics::IIndexBuffer** out, int indexCount, int stride, int flags) override;
  int CreateTexture(GlowGraphics::ITexture** out, GlowGraphics::CBitmap* bitmap, int flags) override;
  int CreateBitmap(GlowGraphics::CBitmap** out, void* pixels, int width, int height, int flags) override;
  int SetWorldMatrix(const float matrix[12]) override;
  int SetTexture(int stage, GlowGraphics::ITexture* texture) override;
  int DrawQuads(GlowGraphics::IVertexBuffer* buffer, int firstQuad, int quadCount, int flags) override;
  // Vertex colours are packed A << 24 | B << 16 | G << 8 | R: bytes R, G, B, A in memory.
  int GetColorOrder() override { return 1; }

 private:
  IRenderer::ITexture2D* CurrentRendererTexture();

  GlowTexture* texture_ = nullptr;  // not owned
  bool additive_ = false;
  int textureCount_ = 0;            // numbers the "glow_textureN" names
  IRenderer::ITexture2D* white_ = nullptr;
  std::vector<IRenderer::SpriteFrameRecord> records_;  // reused by every batch
};

}  // namespace GlowParticles
