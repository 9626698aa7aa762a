// GlowTexture: a particle image of an effect file, registered with the texture manager as
// "glow_textureN". It holds one reference to that texture resource, so dropping unused
// resources cannot free a texture the effect still draws with; the file deletes it when its
// device objects are destroyed.
#pragma once

#include "GlowGraphics.h"

namespace KVR_Scenes {
class CTexture;
}

namespace GlowParticles {

class GlowTexture : public GlowGraphics::ITexture {
 public:
  // Takes over the caller's reference (null when the texture manager had nothing).
  explicit GlowTexture(KVR_Scenes::CTexture* texture) : texture_(texture) {}
  ~GlowTexture() override;
  GlowTexture(const GlowTexture&) = delete;
  GlowTexture& operator=(const GlowTexture&) = delete;

  int Invalidate() override { return 0; }
  int Restore() override { return 0; }

  KVR_Scenes::CTexture* Resource() const { return texture_; }

 private:
  KVR_Scenes::CTexture* texture_;
};

}  // namespace GlowParticles
