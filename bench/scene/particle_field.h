// The benchmarks' particle field: N billboards of about 6 x 6 pixels at 800 x 600 seen by a
// perspective camera at the origin (vertical field of view 90 degrees), spread over the view at
// depths around 5, with 1 texture and blend 0, or 4 textures and both blend modes shuffled in
// depth (nearly one run per particle).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

struct FieldParticle {
  float x, y, z;
  int texture;
  uint8_t additive;
  float r, g, b, a;
};

inline std::vector<FieldParticle> ParticleField(int count, int textures) {
  std::vector<FieldParticle> field(count);
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  for (FieldParticle& p : field) {
    p.z = -4.9f - 0.2f * next();
    p.x = (next() * 2 - 1) * 6.4f * -p.z / 5;
    p.y = (next() * 2 - 1) * 4.8f * -p.z / 5;
    p.texture = textures > 1 ? int(next() * float(textures)) % textures : 0;
    p.additive = textures > 1 ? uint8_t(next() < 0.5f) : 0;
    p.r = next(), p.g = next(), p.b = next(), p.a = 0.5f + 0.5f * next();
  }
  return field;
}

// 6 pixels at depth 5: a unit is 60 pixels there.
constexpr float kParticleSize = 0.1f;
