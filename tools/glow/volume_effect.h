// The volume test effect of the scene demo, the 3D particle tests and benchmarks: one additive
// white layer without a shape (the bridge draws it with its white texture), emitting at a
// constant rate for a known span of effect time and spreading in every direction from the
// emitter at a known speed, so its particles stay within a known radius. Effect times in
// seconds; the file's curves count frames of 1/50 s.
#pragma once

#include "glow_writer.h"

namespace GlowTools {

struct VolumeEffect {
    static constexpr const char* kFileName = "volume.glow";
    static constexpr float kEmitSeconds = 1.0f;  // emission from 0 to this effect time
    static constexpr float kLifeSeconds = 0.5f;  // every particle's life
    static constexpr float kRate = 200.0f;       // particles a second while emitting
    static constexpr float kSpeed = 1.0f;        // units a second, away from the emitter
    static constexpr float kEdge = 0.25f;        // a particle's quad edge in scene units
    // The furthest a quad's centre gets from the emitter, at scale 1.
    static constexpr float kRadius = kSpeed * kLifeSeconds;
};

File VolumeTestEffect();

} // namespace GlowTools
