// Effect files for the particle tests, made with the glow writer: small bursts and the game's
// own effects as glowgen writes them.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "game_effects.h"
#include "glow_writer.h"
#include "png_image.h"

namespace fx {

inline std::string Bytes(const GlowTools::File& file) {
  const std::vector<uint8_t> bytes = GlowTools::WriteGlowFile(file);
  return std::string(bytes.begin(), bytes.end());
}

// One layer bursting `count` particles of the given life (in effect frames) at birth, then
// nothing: the effect ends once they are gone. With a shape, a 4x4 white image.
inline GlowTools::File Burst(const char* name, uint32_t count, float life, bool shaped) {
  GlowTools::File file;
  GlowTools::Layer layer;
  if (shaped) {
    GlowTools::Image image{4, 4, std::vector<uint8_t>(64, 255)};
    file.shapes.push_back(GlowTools::MakeShape(1, GlowTools::EncodePNG(image), 4, 4));
    layer.hasShape = true;
    layer.shapeId = 1;
  }
  layer.flags = GlowTools::kSingleBurst;
  layer.burstCount = count;
  layer[GlowParticles::kLife] = GlowTools::Curve::Const(life);
  GlowTools::Emitter emitter;
  emitter.name = name;
  emitter.layers = {layer};
  file.emitters.push_back(emitter);
  return file;
}

// The game's effect of that file name, as glowgen writes it.
inline GlowTools::GameEffect GameEffect(const std::string& fileName) {
  for (GlowTools::GameEffect& effect : GlowTools::GameEffects())
    if (effect.fileName == fileName) return effect;
  throw std::runtime_error("no game effect " + fileName);
}

}  // namespace fx
