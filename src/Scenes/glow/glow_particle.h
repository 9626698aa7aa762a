// One particle and the process-wide pool its nodes come from. Released nodes go back to the
// free list and are reused, so steady emission allocates nothing.
#pragma once

#include "glow_model.h"

#include <vector>

namespace GlowParticles {

class CGlowParticleEmitter;

struct GlowParticle {
    struct SubEmitter {
        float start; // seconds
        CGlowParticleEmitter* emitter;
    };

    float position[3];
    float relativePosition[3];
    float birthEmitterPosition[3];
    float direction[3];
    float noisePhase;
    float reserved;
    float angle;
    float speed, size, spin, meshSpin;
    float zoom;
    float noise, globalWeight, orbit, contraction, visibility;
    // Birth values.
    float birthVisibility, birthTime, birthVelocity, birthSpin, birthMeshSpin, birthNoise, birthSize, birthWeight,
        birthGlobalWeight, birthOrbit, birthContraction;
    float life; // frames
    float colour[4];
    float tint[4];
    float tintWeight;
    const GlowMesh* mesh;
    float meshAxis[3];
    float meshAngle;
    float meshScale;
    bool alive;
    bool colourDone;
    std::vector<SubEmitter> subEmitters;
    GlowParticle* prev; // newer
    GlowParticle* next; // older
};

namespace GlowParticlePool {
GlowParticle* Take();
void Release(GlowParticle* particle); // the particle must carry no sub-emitters
} // namespace GlowParticlePool

} // namespace GlowParticles
