// The simulation of emitters as a host runs it: counts, positions, lifetimes, bursts,
// sub-emitters, shapes of emission, motion and the caps on hostile values.
#include "glow_random.h"
#include "glow_test_support.h"

#include <cmath>
#include <set>

namespace GlowTests {
namespace {

using namespace GlowParticles;

// Holds a copy of every birth the emit callback reports, in order. SetUp and each shape case clear
// it.
std::vector<GlowEmitCallbackData> g_births;
void Record(GlowEmitCallbackData* data, void*) { g_births.push_back(*data); }

class GlowSimulation : public GlowTest {
protected:
    void SetUp() override {
        GlowTest::SetUp();
        // Seeding with 1 makes each test's random variation repeat from run to run.
        GlowRandom::Seed(1);
        g_births.clear();
    }
    // Renders every particle into the test device and returns the vertices, four per drawn
    // particle. The tests take the midpoint of vertices 0 and 2 as the particle's centre.
    std::vector<GlowParticleVertex> Draw(IGlowParticleEmitter* e) {
        device.ClearDraws();
        e->RenderAll();
        return device.Quads();
    }
};

TEST_F(GlowSimulation, RateCarriesItsRemainder) {
    IGlowParticleEmitter* e = Instance(OneLayer([](Emitter&, Layer& l) {
        l[kRate] = Curve::Const(25);
        l[kLife] = Curve::Const(1e6f);
    }));
    // A rate of 25 per second over 0.02 s steps is half a particle per step, and the half carries
    // over. After step k there are (k + 1) / 2 particles: 0 after the first step, 1 after the
    // second, 25 after 50 steps (one second). The life of 1e6 keeps them all alive.
    for (int k = 0; k < 50; ++k) {
        e->Update(k * 0.02f, 0.02f, 0, 0, 0, true);
        EXPECT_EQ(e->GetParticleCount(), (k + 1) / 2) << k;
    }
    EXPECT_EQ(e->GetParticleCount(), 25);
}

TEST_F(GlowSimulation, SingleBurst) {
    File file = OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 10);
    });
    IGlowFile* loaded = Load(file);
    IGlowParticleEmitter* e = Instance(loaded);
    // The burst fires on the first update of an instance and not on the later ones.
    e->Update(0, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(e->GetParticleCount(), 10);
    e->Update(0.02f, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(e->GetParticleCount(), 10);
    // Each instance made from the same loaded file has a burst of its own.
    IGlowParticleEmitter* again = Instance(loaded);
    again->Update(0, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(again->GetParticleCount(), 10);
    IGlowParticleEmitter* quiet = Instance(loaded);
    // With emission off (last argument false), the first update still uses up the burst, so
    // turning emission on afterwards adds nothing.
    quiet->Update(0, 0.02f, 0, 0, 0, false);
    quiet->Update(0.02f, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(quiet->GetParticleCount(), 0) << "the burst was spent on the step without emission";
    e->ClearParticles();
    EXPECT_FALSE(e->HasParticles());
    e->Update(0.04f, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(e->GetParticleCount(), 10) << "ClearParticles rearms the burst";
}

TEST_F(GlowSimulation, LifetimeAndNeverAgeing) {
    IGlowParticleEmitter* e = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 1, 10);
    }));
    // With steps of 1/32 s, the particle lives through updates 0 to 6 and is gone after the eighth
    // update, k = 7.
    for (int k = 0; k <= 7; ++k) {
        e->Update(k / 32.0f, 1 / 32.0f, 0, 0, 0, true);
        EXPECT_EQ(e->GetParticleCount(), k < 7 ? 1 : 0) << k;
    }
    IGlowParticleEmitter* forever = Instance(OneLayer([](Emitter&, Layer& l) {
        l.flags = kSingleBurst | kNeverAge;
        l.burstCount = 1;
        l[kLife] = Curve::Const(1);
        l[kVisibilityOverLife] = Curve::Keys({{0, 1}, {1, 0}});
    }));
    EXPECT_TRUE(forever->IsInfinite());
    EXPECT_FALSE(e->IsInfinite());
    // 500 steps of 0.1 s come to 50 s against a life of 1, yet kNeverAge keeps the particle.
    // IsInfinite is true for this layer and false for the ordinary burst.
    for (int k = 0; k < 500; ++k) forever->Update(k * 0.1f, 0.1f, 0, 0, 0, true);
    EXPECT_EQ(forever->GetParticleCount(), 1);
    EXPECT_EQ(Draw(forever).size(), 4u) << "over-life values stay at their first key";
}

TEST_F(GlowSimulation, LifeOfZeroOrLessDiesAtOnce) {
    // Lives of zero, below zero and NaN all end the particles within the update that emits them,
    // so none of the 3 is counted.
    for (float life : {0.0f, -5.0f, NAN}) {
        IGlowParticleEmitter* e = Instance(OneLayer([life](Emitter&, Layer& l) {
            l.flags = kSingleBurst;
            l.burstCount = 3;
            l[kLife] = Curve::Const(life);
        }));
        e->Update(0, 0.02f, 0, 0, 0, true);
        EXPECT_EQ(e->GetParticleCount(), 0) << life;
    }
}

TEST_F(GlowSimulation, StraightMotion) {
    IGlowParticleEmitter* e = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 1);
        l[kVelocity] = Curve::Const(100);
    }));
    // Each step draws before it moves, so draw n shows the state after n updates. The particle is
    // born at the emitter position (10, 20) given to Update. Because MoveParticles comes before
    // Update, it first moves on the next step. At 100 units per second, each 1/16 s step adds 6.25
    // along x (10, 16.25, 22.5…) while y stays 20.
    for (int n = 0; n <= 8; ++n) {
        std::vector<GlowParticleVertex> quad = Draw(e);
        if (n > 0) {
            ASSERT_EQ(quad.size(), 4u);
            EXPECT_FLOAT_EQ((quad[0].x + quad[2].x) / 2, 10 + 6.25f * (n - 1));
            EXPECT_FLOAT_EQ((quad[0].y + quad[2].y) / 2, 20);
        }
        e->MoveParticles(n / 16.0f, 1 / 16.0f);
        e->Update(n / 16.0f, 1 / 16.0f, 10, 20, 0, true);
    }
}

TEST_F(GlowSimulation, DeathSubEmitter) {
    IGlowParticleEmitter* e = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 1, 10);
        l.subEmitters.push_back(BurstEmitter(5, 5, 1));
    }));
    // One particle lives until it dies at k = 7. Its death brings the sub-emitter's 5 particles,
    // so the count is 6, although only 5 are drawn. The count stays 6 through k = 10, drops to 1
    // at k = 11 and to 0 at k = 12, when HasParticles turns false.
    const int counts[] = {1, 1, 1, 1, 1, 1, 1, 6, 6, 6, 6, 1, 0};
    for (int k = 0; k <= 12; ++k) {
        e->Update(k / 32.0f, 1 / 32.0f, 0, 0, 0, true);
        EXPECT_EQ(e->GetParticleCount(), counts[k]) << k;
        if (k == 7) {
            EXPECT_EQ(e->RenderAll(), 5) << "the dying particle itself is not drawn";
        }
        EXPECT_EQ(e->HasParticles(), k < 12) << k;
    }
}

TEST_F(GlowSimulation, LifeSubEmittersStopWhenTheirParticleDies) {
    IGlowParticleEmitter* e = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 2, 20);
        Emitter trail;
        trail.layers.resize(1);
        trail.layers[0][kRate] = Curve::Const(50);
        trail.layers[0][kLife] = Curve::Const(5);
        l.subEmitters.push_back(trail);
    }));
    int peak = 0;
    // Over 40 steps of 0.02 s, the trails emit at 50 per second, so the peak passes the 2
    // carriers. When the carriers die, their trail particles go with them, even though a 5 s life
    // is longer than the 0.8 s run.
    for (int k = 0; k < 40; ++k) {
        e->MoveParticles(k / 50.0f, 0.02f);
        e->Update(k / 50.0f, 0.02f, 0, 0, 0, true);
        peak = std::max(peak, e->GetParticleCount());
    }
    EXPECT_GT(peak, 4);
    EXPECT_EQ(e->GetParticleCount(), 0);
}

TEST_F(GlowSimulation, EmissionShapes) {
    struct Case {
        uint32_t type, points;
        bool reverse, alternate;
        std::vector<std::array<float, 4>> expected; // x, y, dx, dy
    } cases[] = {
        {1, 3, false, false, {{-10, 0, 0, 1}, {0, 0, 0, 1}, {10, 0, 0, 1}}},
        {2, 4, false, false, {{10, 0, 1, 0}, {0, 10, 0, 1}, {-10, 0, -1, 0}, {0, -10, 0, -1}}},
        {2, 2, true, false, {{10, 0, -1, 0}, {-10, 0, 1, 0}}},
        {2, 2, true, true, {{10, 0, 1, 0}, {10, 0, -1, 0}, {-10, 0, -1, 0}, {-10, 0, 1, 0}}},
    };
    // Each expected row is a birth's position and direction. Type 1 spaces the points along a line
    // from -10 to 10, with direction (0, 1). Type 2 spaces them round a circle of radius 10 (the
    // shape size), facing outward. Reverse turns them inward. Reverse with alternate gives each
    // point two births, outward then inward, so 2 points make 4 births.
    for (const Case& c : cases) {
        g_births.clear();
        IGlowParticleEmitter* e = Instance(OneLayer([&](Emitter& em, Layer& l) {
            em.shapeType = c.type;
            em.evenly = true;
            em.shapePoints = c.points;
            em.reverse = c.reverse;
            em.alternate = c.alternate;
            em[kShapeSize] = Curve::Const(10);
            l.flags = kSingleBurst;
            l.burstCount = 1;
        }));
        e->SetEmitCallback(Record, nullptr);
        e->Update(0, 0.02f, 0, 0, 0, true);
        ASSERT_EQ(g_births.size(), c.expected.size()) << c.type;
        for (size_t i = 0; i < g_births.size(); ++i) {
            EXPECT_NEAR(g_births[i].x, c.expected[i][0], 0.01f) << c.type << " " << i;
            EXPECT_NEAR(g_births[i].y, c.expected[i][1], 0.01f) << c.type << " " << i;
            EXPECT_NEAR(g_births[i].dx, c.expected[i][2], 0.01f) << c.type << " " << i;
            EXPECT_NEAR(g_births[i].dy, c.expected[i][3], 0.01f) << c.type << " " << i;
        }
    }
}

TEST_F(GlowSimulation, EmitCallbackChangesTheNewParticle) {
    IGlowParticleEmitter* e = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 1, 100);
    }));
    // What the callback writes to the data sets the birthplace, so the particle is drawn at (300,
    // 200) and not at the emitter's origin.
    e->SetEmitCallback([](GlowEmitCallbackData* d, void*) { d->x = 300, d->y = 200; }, nullptr);
    e->Update(0, 0.02f, 0, 0, 0, true);
    std::vector<GlowParticleVertex> q = Draw(e);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_FLOAT_EQ((q[0].x + q[2].x) / 2, 300);
    EXPECT_FLOAT_EQ((q[0].y + q[2].y) / 2, 200);
}

TEST_F(GlowSimulation, OrbitTurnsAroundTheBirthPlace) {
    IGlowParticleEmitter* e = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 1);
        l[kOrbit] = Curve::Const(0.5f);
    }));
    // The callback moves this one particle's birth to (10, 0) and is then removed, giving a radius
    // of 10 around the origin, where the emitter stands.
    e->SetEmitCallback([](GlowEmitCallbackData* d, void*) { d->x += 10; }, nullptr);
    e->Update(0, 0.01f, 0, 0, 0, true);
    e->SetEmitCallback(nullptr, nullptr);
    float orbitLo = 0.25f, orbitHi = 0.75f; // the orbit varies by its own value: 0.5 +- 50 %
    // 100 moves of 0.01 s make one second. The angle from the x axis, in radians, must then lie
    // inside the orbit range above.
    for (int k = 0; k < 100; ++k) e->MoveParticles(k * 0.01f, 0.01f);
    std::vector<GlowParticleVertex> q = Draw(e);
    ASSERT_EQ(q.size(), 4u);
    float cx = (q[0].x + q[2].x) / 2, cy = (q[0].y + q[2].y) / 2;
    EXPECT_NEAR(std::hypot(cx, cy), 10, 1e-3);
    float turned = std::atan2(cy, cx);
    EXPECT_GE(turned, orbitLo - 1e-3f);
    EXPECT_LE(turned, orbitHi + 1e-3f);
}

TEST_F(GlowSimulation, WeightBendsTheDirectionEveryUpdate) {
    IGlowParticleEmitter* e = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 1);
        l[kVelocity] = Curve::Const(100);
        l[kWeight] = Curve::Const(0.01f);
    }));
    // Weight adds to the direction on each update. After 20 steps of 0.02 s at speed 100, the
    // centre has moved more than 5 units toward positive y.
    for (int k = 0; k < 20; ++k) {
        e->MoveParticles(k * 0.02f, 0.02f);
        e->Update(k * 0.02f, 0.02f, 0, 0, 0, true);
    }
    std::vector<GlowParticleVertex> q = Draw(e);
    EXPECT_GT((q[0].y + q[2].y) / 2, 5) << "falls down the screen";
}

TEST_F(GlowSimulation, RandomColourIsPickedOncePerParticle) {
    IGlowParticleEmitter* e = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 20, 100);
        l.colour.keys = {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 1}};
        l.colour.random = true;
    }));
    // The 20 particles drawn after the first update are compared with the same particles after 19
    // more updates. Each keeps its colour, and 20 random points along the two-key curve give more
    // than 5 distinct colours.
    e->Update(0, 0.02f, 0, 0, 0, true);
    std::vector<GlowParticleVertex> first = Draw(e);
    for (int k = 1; k < 20; ++k) e->Update(k * 0.02f, 0.02f, 0, 0, 0, true);
    std::vector<GlowParticleVertex> later = Draw(e);
    ASSERT_EQ(first.size(), later.size());
    std::set<uint32_t> colours;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].colour, later[i].colour);
        colours.insert(first[i].colour);
    }
    EXPECT_GT(colours.size(), 5u) << "each particle has its own point of the curve";
}

TEST_F(GlowSimulation, HostileCountsAreCapped) {
    IGlowParticleEmitter* burst = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 0xFFFFFFFF);
    }));
    // A burst count of 0xFFFFFFFF yields 65536 particles.
    burst->Update(0, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(burst->GetParticleCount(), 65536);
    IGlowParticleEmitter* rate = Instance(OneLayer([](Emitter& em, Layer& l) {
        em.shapeType = 2;
        em.evenly = true;
        em.shapePoints = 0xFFFFFFFF;
        l[kRate] = Curve::Const(1e30f);
        l[kLife] = Curve::Const(1);
    }));
    // A rate of 1e30, spread over a circle of 0xFFFFFFFF evenly placed points, is held to the same
    // 65536 in a single update.
    rate->Update(0, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(rate->GetParticleCount(), 65536);
    rate->ClearParticles();
    IGlowParticleEmitter* carriers = Instance(OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 20000);
        l.subEmitters.push_back(BurstEmitter(1));
    }));
    // All 20000 carriers are born, and the extra 4096 particles show the sub-emitter instances of
    // this tree held to 4096.
    carriers->Update(0, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(carriers->GetParticleCount(), 20000 + 4096) << "sub-emitter instances are capped per tree";
    carriers->ClearParticles();
    IGlowParticleEmitter* negative = Instance(OneLayer([](Emitter&, Layer& l) { l[kRate] = Curve::Const(-100); }));
    // A negative rate emits nothing over 10 updates.
    for (int k = 0; k < 10; ++k) negative->Update(k * 0.02f, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(negative->GetParticleCount(), 0);
}

TEST_F(GlowSimulation, InstanceSettings) {
    IGlowFile* file = Load(OneLayer([](Emitter& em, Layer&) {
        em.globalVelocity[0] = 3;
        em.globalVelocity[1] = 4;
        em.tint[0] = 0.5f;
        em.factor = 7;
    }));
    // Values stored in the file reach the instance: global velocity 3, 4 with z left at 0, the
    // tint's first component as r, and the factor. Tag and offset are set on the instance and read
    // back.
    IGlowParticleEmitter* e = Instance(file);
    float x, y, z, r, g, b, a;
    e->GetGlobalVelocity(&x, &y, &z);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(z, 0);
    e->GetColor(&r, &g, &b, &a);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(e->GetFactor(), 7);
    e->SetTag(9);
    EXPECT_EQ(e->GetTag(), 9);
    e->SetOffset(1, 2, 3);
    e->GetOffset(&x, &y, &z);
    EXPECT_EQ(z, 3);
    EXPECT_FALSE(e->IsVolume());
}

} // namespace
} // namespace GlowTests
