// The game's six effects as glowgen writes them, run the way the game's 2D emitter runs them.
#include "effect_run.h"
#include "game_effects.h"
#include "glow_random.h"
#include "glow_test_support.h"

namespace GlowTests {
namespace {

// The fixture is parameterised by an index into GlowTools::GameEffects(). The namespace is written
// out because this fixture is itself named GameEffects.
class GameEffects : public GlowTest, public ::testing::WithParamInterface<int> {
protected:
    GameEffect effect = GlowTools::GameEffects()[static_cast<size_t>(GetParam())];

    // Loads the effect and creates its device objects, then checks that a texture was made and
    // that emitter 0 carries the template name. It returns an instance that emitters keeps alive.
    IGlowParticleEmitter* Start() {
        IGlowFile* file = Load(effect.file);
        file->CreateDeviceObjects();
        EXPECT_GT(device.texturesCreated, 0) << "the effect's shapes decode";
        IGlowParticleEmitter* first = file->GetEmitter(0);
        EXPECT_STREQ(first ? first->GetName() : nullptr, effect.templateName.c_str());
        return Instance(file, effect.templateName.c_str());
    }

    // Runs a fresh instance at the effect's own position and scale. It checks that the first
    // update has particles and that every update with bounds stays within 0..800 by 0..600.
    RunResult Run(float speed, int updates) {
        RunOptions options;
        options.speed = speed;
        options.updates = updates;
        options.x = effect.x;
        options.y = effect.y;
        options.scale = effect.scale;
        RunResult result = RunEffect(*Start(), device, options);
        EXPECT_GT(result.updates.at(0).count, 0) << "particles on the first update";
        for (size_t k = 0; k < result.updates.size(); ++k) {
            const UpdateRecord& r = result.updates[k];
            if (!r.hasBounds) continue;
            EXPECT_GE(r.bounds[0], 0) << k;
            EXPECT_GE(r.bounds[1], 0) << k;
            EXPECT_LE(r.bounds[2], 800) << k;
            EXPECT_LE(r.bounds[3], 600) << k;
        }
        return result;
    }
};

TEST_P(GameEffects, RunsToItsTimingRules) {
    // Seeding with the index plus one keeps each effect's random stream fixed and different from
    // the others.
    GlowRandom::Seed(static_cast<uint32_t>(GetParam()) + 1);
    // A maxUpdates of 0 marks an effect that must never finish: it runs 5000 updates, finishedAt
    // stays -1 and every update has particles.
    if (effect.maxUpdates == 0) {
        RunResult result = Run(effect.speed, 5000);
        EXPECT_EQ(result.finishedAt, -1);
        for (const UpdateRecord& r : result.updates) ASSERT_GT(r.count, 0) << "the sun ran empty at time " << r.time;
        return;
    }
    RunResult result = Run(effect.speed, effect.maxUpdates);
    EXPECT_GE(result.finishedAt, 0) << effect.fileName << " did not end within " << effect.maxUpdates << " updates";
    if (effect.templateName != "hvos") return;
    EXPECT_GE(result.lastBirth, 7.0f);
    EXPECT_LE(result.lastBirth, 7.5f);
    // The intro and the menu show it at speed 0.02: the same effect time, more updates.
    emitters.clear();
    result = Run(0.02f, 600);
    EXPECT_GE(result.finishedAt, 0);
    EXPECT_GE(result.lastBirth, 7.0f);
    EXPECT_LE(result.lastBirth, 7.5f);
}

TEST_F(GlowTest, AnEffectWithoutParticlesEndsAfterThreeUpdates) {
    RunOptions options;
    options.speed = 0.05f;
    RunResult result = RunEffect(*Instance(OneLayer()), device, options);
    // finishedAt counts updates from 0, so 2 means the third update.
    EXPECT_EQ(result.finishedAt, 2);
}

// The range 0..5 covers the six game effects. Each test is named after its template, so those
// names must be distinct.
INSTANTIATE_TEST_SUITE_P(Glow, GameEffects, ::testing::Range(0, 6), [](const ::testing::TestParamInfo<int>& info) {
    return GlowTools::GameEffects()[static_cast<size_t>(info.param)].templateName;
});

} // namespace
} // namespace GlowTests
