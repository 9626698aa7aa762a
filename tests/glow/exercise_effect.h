// What the fuzzers do with an effect file that loaded: create every named emitter, simulate it
// for a few updates and draw it with and without a limit and random picking.
#pragma once

#include "GlowParticles.h"

#include <memory>

namespace GlowTests {

inline void ExerciseEffectFile(GlowParticles::IGlowFile& file) {
    file.CreateDeviceObjects();
    for (int i = 0; i < file.GetEmitterCount() && i < 4; ++i) {
        const char* name = file.GetEmitter(i)->GetName();
        if (!name) continue;
        std::unique_ptr<GlowParticles::IGlowParticleEmitter> e(file.CreateEmitter(name));
        for (int k = 0; k < 8; ++k) {
            e->MoveParticles(k * 0.05f, 0.05f);
            e->Update(k * 0.05f, 0.05f, 400, 300, 0, true);
            e->Render(k % 2 ? -1 : 100, k % 3 == 0);
        }
    }
    file.DestroyDeviceObjects();
}

} // namespace GlowTests
