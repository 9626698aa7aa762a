// Runs an effect the way the game's 2D emitter does: per update MoveParticles, Update at the
// emitter's place, the effect clock advancing by the speed only while particles exist, then
// RenderAll; the effect has ended after three updates' worth of speed without particles.
#pragma once

#include "GlowParticles.h"
#include "recording_device.h"

#include <functional>
#include <vector>

namespace GlowTools {

struct RunOptions {
    float speed = 0.05f;
    int updates = 1000;
    float x = 400, y = 300;
    float scale = 1;
};

struct UpdateRecord {
    float time;     // effect time at this update's Update
    int count;      // GetParticleCount after it
    int quads;      // quads drawn by RenderAll
    bool hasBounds; // false when nothing was drawn
    float bounds[4];
};

struct RunResult {
    std::vector<UpdateRecord> updates;
    int finishedAt = -1;   // the update at whose end the effect ended, -1 when it did not
    int births = 0;        // particles born into the top-level emitter's layers
    float lastBirth = -1;  // effect time of the last of them
};

// afterRender is called after each update's RenderAll, with the device still holding its quads.
RunResult RunEffect(GlowParticles::IGlowParticleEmitter& emitter, RecordingDevice& device, const RunOptions& options,
                    const std::function<void(int update)>& afterRender = {});

} // namespace GlowTools
