// The library's random sources: GlowRandom (its own generator, seeded once from clock() or
// from KVR_GLOW_SEED), the variation helper GlowVary and the integrated gradient noise
// GlowNoise, whose tables come from the module's standard-runtime generator.
#pragma once

#include <cstdint>

namespace GlowParticles {

class GlowRandom {
public:
    static uint32_t Next();
    static float Uniform() { return static_cast<float>(Next() / 4294967295.0); }
    static float Signed() { return static_cast<float>(Next() * 2.0 / 4294967295.0 - 1.0); }
    static float Angle() { return static_cast<float>(Next() * 6.283185307179586 / 4294967295.0); }
    // Reseeds the process-wide generator (tests and KVR_GLOW_SEED).
    static void Seed(uint32_t seed);
};

float GlowVary(float value, float variation);

// The integral of the noise over [min(a, b), max(a, b)] (shifted by 10000).
float GlowNoise(float a, float b);

} // namespace GlowParticles
