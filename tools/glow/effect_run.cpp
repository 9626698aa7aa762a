// Effect runner: see effect_run.h.
#include "effect_run.h"

#include <algorithm>

namespace GlowTools {

namespace {
// Shared with OnBirth through the user pointer. RunEffect sets time before each Update, so births
// during that Update record that update's effect time.
struct BirthLog {
    float time = 0;
    int births = 0;
    float last = -1;
};

void OnBirth(GlowParticles::GlowEmitCallbackData*, void* user) {
    BirthLog* log = static_cast<BirthLog*>(user);
    ++log->births;
    log->last = log->time;
}
} // namespace

RunResult RunEffect(GlowParticles::IGlowParticleEmitter& emitter, RecordingDevice& device, const RunOptions& options,
                    const std::function<void(int update)>& afterRender) {
    RunResult result;
    BirthLog log;
    emitter.SetScale(options.scale);
    emitter.SetEmitCallback(OnBirth, &log);
    float time = 0, idle = 0;
    for (int k = 0; k < options.updates; ++k) {
        // Particles are moved before Update, in this order, as the header describes for the game.
        emitter.MoveParticles(time, options.speed);
        log.time = time;
        emitter.Update(time, options.speed, options.x, options.y, 0, true);
        // The record holds the time before the clock may advance below.
        UpdateRecord record{time, emitter.GetParticleCount(), 0, false, {0, 0, 0, 0}};
        // The clock advances only while particles exist; idle time builds up otherwise and resets
        // whenever particles appear.
        if (emitter.HasParticles()) {
            idle = 0;
            time += options.speed;
        } else {
            idle += options.speed;
        }
        // Cleared each update so that Quads holds only this RenderAll's vertices, both for the
        // bounds and for afterRender.
        device.ClearDraws();
        record.quads = emitter.RenderAll();
        for (const GlowParticleVertex& v : device.Quads()) {
            if (!record.hasBounds) {
                record.bounds[0] = record.bounds[2] = v.x;
                record.bounds[1] = record.bounds[3] = v.y;
                record.hasBounds = true;
            }
            record.bounds[0] = std::min(record.bounds[0], v.x);
            record.bounds[1] = std::min(record.bounds[1], v.y);
            record.bounds[2] = std::max(record.bounds[2], v.x);
            record.bounds[3] = std::max(record.bounds[3], v.y);
        }
        result.updates.push_back(record);
        if (afterRender) afterRender(k);
        // Ends once the idle time adds up to three updates' worth of speed.
        if (idle >= 3.0f * options.speed) {
            result.finishedAt = k;
            break;
        }
    }
    // Unregistered before log goes out of scope, so the emitter keeps no pointer to it.
    emitter.SetEmitCallback(nullptr, nullptr);
    result.births = log.births;
    result.lastBirth = log.last;
    return result;
}

} // namespace GlowTools
