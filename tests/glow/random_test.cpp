// Golden values of the library's random sources and noise, and curve evaluation.
#include "glow_curve.h"
#include "glow_random.h"
#include "module_random.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace GlowParticles;

namespace {

// Pins the exact outputs of the library's two random sources, the noise integral and the value and
// colour curve evaluators, so any change to their arithmetic shows up as a failed golden value.
// KvrModuleRandom and GlowRandom keep their state across tests in one process, so each test seeds
// before it reads. Tests that depend on a first use (the noise table's setup, seeding from the
// environment) run their body in a death-test child process, where that first use is guaranteed.
TEST(GlowRandomSources, StandardRuntimeSequence) {
    KvrModuleRandom().Seed(1);
    EXPECT_EQ(KvrModuleRandom().Next(), 41);
    EXPECT_EQ(KvrModuleRandom().Next(), 18467);
    EXPECT_EQ(KvrModuleRandom().Next(), 6334);
    KvrModuleRandom().Seed(548485);
    EXPECT_EQ(KvrModuleRandom().Next(), 21687);
    EXPECT_EQ(KvrModuleRandom().Next(), 23748);
    EXPECT_EQ(KvrModuleRandom().Next(), 29499);
}

// Seeding with 77 and then calling GlowNoise once must leave the module generator at a draw that
// yields 3793; this holds only if the noise's first call takes a fixed number of draws from that
// generator.
TEST(GlowRandomSources, NoiseTableLeavesTheGeneratorAfter1023Draws) {
    // Needs a process in which the noise has not been used yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs in a child process, and the child's exit code carries the comparison result
    // back, so a mismatch shows only as a wrong exit code.
    EXPECT_EXIT(
        {
            KvrModuleRandom().Seed(77);
            GlowNoise(0, 1);
            exit(KvrModuleRandom().Next() == 3793 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GlowRandomSources, SeedFromTheEnvironment) {
    // The generator is seeded on first use, so this needs a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set before the first GlowRandom::Next, and the expected value equals the
    // first output after Seed(12345) further down, which ties environment seeding to explicit
    // seeding.
    EXPECT_EXIT(
        {
            setenv("KVR_GLOW_SEED", "12345", 1);
            exit(GlowRandom::Next() == 0x5FC8C3EDu ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GlowRandomSources, GlowRandomSequences) {
    GlowRandom::Seed(0);
    const uint32_t zero[] = {0xD37C61C6, 0x4050A169, 0x3CC1DF59, 0x820E173D, 0x030A984E};
    for (uint32_t v : zero) EXPECT_EQ(GlowRandom::Next(), v);
    GlowRandom::Seed(12345);
    EXPECT_EQ(GlowRandom::Next(), 0x5FC8C3EDu);
    EXPECT_EQ(GlowRandom::Next(), 0x3D647E69u);
    // Thousands of draws keep the word positions apart and the values spread.
    double sum = 0;
    // The mean of 20000 uniform draws must stay within 0.02 of 0.5.
    for (int i = 0; i < 20000; ++i) sum += GlowRandom::Uniform();
    EXPECT_NEAR(sum / 20000, 0.5, 0.02);
}

TEST(GlowRandomSources, Vary) {
    // A variation of zero returns the value exactly.
    EXPECT_EQ(GlowVary(7, 0), 7);
    for (int i = 0; i < 200; ++i) {
        // A variation of 0.25 on 10 allows 10 ± 2.5, so [7.5, 12.5].
        float small = GlowVary(10, 0.25f);
        EXPECT_GE(small, 7.5f);
        EXPECT_LE(small, 12.5f);
        // With variation 2 the test still requires results in [0, 40], so a large variation never
        // gives a negative value.
        float large = GlowVary(10, 2);
        EXPECT_GE(large, 0.0f);
        EXPECT_LE(large, 40.0f);
    }
}

TEST(GlowRandomSources, NoiseIntegral) {
    EXPECT_NEAR(GlowNoise(0, 1), -0.080273438, 1e-6);
    EXPECT_NEAR(GlowNoise(0.25f, 0.75f), -0.058950806, 1e-6);
    EXPECT_NEAR(GlowNoise(1.5f, 0.2f), 0.020912934, 1e-6);
    EXPECT_NEAR(GlowNoise(3.3f, 7.9f), 0.214274854, 1e-6);
    // An empty interval gives exactly zero, and swapping the bounds gives the same value.
    EXPECT_EQ(GlowNoise(2.5f, 2.5f), 0.0f);
    EXPECT_EQ(GlowNoise(4.2f, 1.1f), GlowNoise(1.1f, 4.2f));
    // Sums of adjacent stretches are the stretch; far and broken arguments stay finite.
    EXPECT_NEAR(GlowNoise(0.3f, 2.7f) + GlowNoise(2.7f, 9.1f), GlowNoise(0.3f, 9.1f), 1e-5);
    EXPECT_TRUE(std::isfinite(GlowNoise(-1e30f, 1e30f)));
    // A NaN bound gives zero rather than propagating NaN.
    EXPECT_EQ(GlowNoise(NAN, 1), 0.0f);
}

// The curve stores the vector's data pointer, not a copy, so the vector must outlive every
// evaluation.
GlowCurve Make(const std::vector<GlowKey>& keys, bool smooth = false) {
    GlowCurve c;
    c.keys = keys.data();
    c.count = static_cast<uint32_t>(keys.size());
    c.smooth = smooth;
    return c;
}

TEST(GlowCurves, Evaluation) {
    std::vector<GlowKey> two = {{10, 1}, {20, 3}}, one = {{5, 4}}, unsorted = {{10, 1}, {NAN, 9}, {20, 3}};
    struct Case {
        GlowCurve curve;
        float x, expected;
    } cases[] = {
        {Make(one), -100, 4},     {Make(one), 100, 4},       {Make(two), 0, 1},      {Make(two), 10, 1},
        {Make(two), 15, 2},       {Make(two), 20, 3},        {Make(two), 99, 3},     {Make(two, true), 12.5f, 1.3125f},
        {Make({}), 3, 0},         {Make(unsorted), 15, 3},    {Make(two), NAN, 1},
    };
    // Streaming x labels which case failed.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.curve.Evaluate(c.x), c.expected) << c.x;
}

TEST(GlowCurves, ColourRepeatAndEnds) {
    // Each key is a position followed by four channels; halfway between the keys the first channel
    // is 0.5 and the second 0.25.
    std::vector<GlowColorKey> keys = {{0, 0, 0, 0, 0}, {1, 1, 0.5f, 0, 1}};
    GlowColorCurve curve;
    curve.keys = keys.data();
    curve.count = 2;
    float c[4];
    curve.Evaluate(0.5f, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.25f);
    // Past the last key the value clamps to that key.
    curve.Evaluate(2, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    curve.repeat = 4;
    curve.Evaluate(0.3f, c); // 1.2 folds to 0.2
    EXPECT_NEAR(c[0], 0.2f, 1e-5);
    std::vector<GlowColorKey> flat = {{0.5f, 1, 0, 0, 1}, {0.5f, 0, 1, 0, 1}};
    curve.keys = flat.data();
    curve.Evaluate(0.7f, c); // no span to repeat over: the last key
    EXPECT_FLOAT_EQ(c[1], 1);
    // With no keys, alpha comes out as 1.
    curve.count = 0;
    curve.Evaluate(0.7f, c);
    EXPECT_FLOAT_EQ(c[3], 1);
}

} // namespace
