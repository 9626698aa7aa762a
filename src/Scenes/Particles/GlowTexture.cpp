/*
 * Releases the single texture reference taken over at construction, if there is one.
 */
#include "GlowTexture.h"

#include "../Resources/TextureRes.h"

namespace GlowParticles {

GlowTexture::~GlowTexture() {
  if (texture_ != nullptr) texture_->Release();
}

}  // namespace GlowParticles
