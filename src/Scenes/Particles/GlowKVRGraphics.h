// GlowKVRGraphics: the glow library's graphics device inside the scenes plugin. It draws
// nothing itself: particle images become textures of the texture manager, and each batch of
// particle quads becomes sprite cells in the 2D manager's frame queue, or, during a scene
// manager's particle pass (the factory's 3D mode), billboards of that scene manager. Layers
// without an image draw with a 1x1 white texture of the device. Made and destroyed by the
// particle manager.
#pragma once

#include <vector>

#include <IRenderer.h>

#include "GlowGraphics.h"

namespace KVR_Scenes {
class Manager2D;
class SceneManager;
}  // namespace KVR_Scenes

namespace GlowParticles {

class GlowTexture;

class GlowKVRGraphics : public GlowGraphics::IDevice {
 public:
  GlowKVRGraphics();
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
  struct Quad;
  IRenderer::ITexture2D* CurrentRendererTexture();
  void DrawBillboards(KVR_Scenes::SceneManager& scene);
  void DrawSprites(KVR_Scenes::Manager2D& manager);

  GlowTexture* texture_ = nullptr;  // not owned
  bool additive_ = false;
  int textureCount_ = 0;            // numbers the "glow_textureN" names
  IRenderer::ITexture2D* white_ = nullptr;
  // Reused by every batch.
  std::vector<Quad> quads_;
  std::vector<IRenderer::SpriteFrameRecord> records_;
  std::vector<IRenderer::BillboardRecord> billboards_;
};

}  // namespace GlowParticles
