// Animated values of effect files: key curves (linear or smoothstep between keys) and colour
// curves. The key arrays belong to the file; curves only point at them, so instances share them.
#pragma once

#include <cstdint>

namespace GlowParticles {

struct GlowKey {
    float time;
    float value;
};

struct GlowCurve {
    const GlowKey* keys = nullptr;
    uint32_t count = 0;
    bool smooth = false;

    // A curve without keys is 0; keys out of order leave no pair to interpolate in, so the
    // last value holds there.
    float Evaluate(float x) const;
    float Value(float x) const { return count == 1 ? keys[0].value : Evaluate(x); }
};

struct GlowColorKey {
    float time, r, g, b, a;
};

struct GlowColorCurve {
    const GlowColorKey* keys = nullptr;
    uint32_t count = 0;
    uint32_t repeat = 0;
    bool random = false;

    // Writes r, g, b, a; no keys gives opaque white.
    void Evaluate(float x, float out[4]) const;
};

} // namespace GlowParticles
