// Drawing through the recording device: quad geometry, colours, order and selection,
// batching, device calls, and the library's lifecycle around the device.
#include "glow_random.h"
#include "glow_test_support.h"
#include "png_image.h"
#include "whole_file.h"

#include <algorithm>
#include <cmath>

namespace GlowTests {
namespace {

// Drives the particle library through a recording device and checks what it receives: quad
// corners, packed colours, which particles are drawn and in what order, batch sizes, the exact
// device call strings, and library setup and teardown around the device. Burst builds a one-layer
// file that emits count particles at once, with an optional edit of the emitter and layer. Most
// tests follow the same order: Instance creates an emitter, Update(0, …, true) spawns the
// particles, and Render or RenderAll fills device.Quads() with four vertices per particle.
// ClearDraws empties the recording between renders.
File Burst(int count, const std::function<void(Emitter&, Layer&)>& edit = {}) {
    return OneLayer([&](Emitter& e, Layer& l) {
        MakeBurst(l, static_cast<uint32_t>(count));
        if (edit) edit(e, l);
    });
}

TEST_F(GlowTest, QuadOfAnUntexturedParticle) {
    IGlowParticleEmitter* e = Instance(Burst(1));
    e->Update(0, 0.02f, 10, 20, 0, true);
    EXPECT_EQ(e->RenderAll(), 1);
    std::vector<GlowParticleVertex> q = device.Quads();
    ASSERT_EQ(q.size(), 4u);
    // The particle sits at (10, 20) with an untextured quad 128 wide: 10 − 64 = −54 and 10 + 64 =
    // 74, and likewise −44 and 84 in y.
    const float corners[4][4] = {{-54, -44, 0, 0}, {74, -44, 1, 0}, {74, 84, 1, 1}, {-54, 84, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(q[k].x, corners[k][0]) << k;
        EXPECT_FLOAT_EQ(q[k].y, corners[k][1]) << k;
        EXPECT_EQ(q[k].u, corners[k][2]);
        EXPECT_EQ(q[k].v, corners[k][3]);
        EXPECT_EQ(q[k].z, 0);
        EXPECT_EQ(q[k].w, 1);
        EXPECT_EQ(q[k].colour, 0xFFFFFFFFu);
    }
    // Clears the first render's quads so Quads() holds only the scaled render.
    device.ClearDraws();
    e->SetScale(2);
    e->SetOffset(1, 1, 0);
    e->RenderAll();
    q = device.Quads();
    // The position is scaled and then offset, 10 × 2 + 1 = 21, and the half-size doubles to 128,
    // so the corners are 21 − 128 = −107 and 21 + 128 = 149; in y, 20 × 2 + 1 + 128 = 169.
    EXPECT_FLOAT_EQ(q[0].x, -107);
    EXPECT_FLOAT_EQ(q[2].x, 149);
    EXPECT_FLOAT_EQ(q[2].y, 169);
}

TEST_F(GlowTest, ShapeSizePivotAndFlips) {
    File file = Burst(1, [](Emitter&, Layer& l) {
        l.hasShape = true;
        l.shapeId = 4;
        l.pivot[0] = l.pivot[1] = 1;
        l.flipU = l.flipV = true;
    });
    file.shapes.push_back(MakeShape(4, {1, 2, 3}, 20, 10)); // undecodable: drawn untextured
    IGlowFile* loaded = Load(file);
    loaded->CreateDeviceObjects();
    // The shape's bytes fail to decode, so no texture is created.
    EXPECT_EQ(device.texturesCreated, 0);
    IGlowParticleEmitter* e = Instance(loaded);
    e->Update(0, 0.02f, 100, 100, 0, true);
    e->RenderAll();
    std::vector<GlowParticleVertex> q = device.Quads();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_FLOAT_EQ(q[2].x, 100) << "pivot (1,1) puts the particle on corner 2";
    EXPECT_FLOAT_EQ(q[2].y, 100);
    // Corner 0 lies one shape size (20 × 10) away from the pivot corner: 100 − 20 = 80 and 100 −
    // 10 = 90.
    EXPECT_FLOAT_EQ(q[0].x, 80);
    EXPECT_FLOAT_EQ(q[0].y, 90);
    // Both flips set, so corner 0 gets u = 1 and v = 1 instead of 0 and 0.
    EXPECT_EQ(q[0].u, 1);
    EXPECT_EQ(q[0].v, 1);
}

TEST_F(GlowTest, UnmatchedShapeIdDrawsAt64) {
    IGlowParticleEmitter* e = Instance(Burst(1, [](Emitter&, Layer& l) {
        l.hasShape = true;
        l.shapeId = 77;
    }));
    e->Update(0, 0.02f, 0, 0, 0, true);
    e->RenderAll();
    // With no matching shape the quad is 128 wide, so corner 2 of a particle at 0 is at 64, and
    // texture stage 0 is set to null.
    EXPECT_FLOAT_EQ(device.Quads()[2].x, 64);
    EXPECT_NE(std::find(device.calls.begin(), device.calls.end(), "SetTexture 0 null"), device.calls.end());
}

TEST_F(GlowTest, ColourPacking) {
    struct Case {
        int order;
        ColorKey colour;
        float visibility;
        uint32_t expected;
    } cases[] = {
        {1, {0, 1, 1, 1, 1}, 1, 0xFFFFFFFF},
        {1, {0, 1, 0, 0, 1}, 0.5f, 0x800000FF},
        {0, {0, 1, 0, 0, 1}, 0.5f, 0x80FF0000},
        {1, {0, 4, -2, 0.5f, 1}, 3, 0xFF8000FF}, // out-of-range file colours clamp
    };
    for (const Case& c : cases) {
        device.colorOrder = c.order;
        device.ClearDraws();
        IGlowParticleEmitter* e = Instance(Burst(1, [&](Emitter&, Layer& l) {
            l.colour.keys = {c.colour};
            l[kVisibility] = Curve::Const(c.visibility);
        }));
        e->Update(0, 0.02f, 0, 0, 0, true);
        e->RenderAll();
        EXPECT_EQ(device.Quads()[0].colour, c.expected) << std::hex << c.expected;
    }
}

TEST_F(GlowTest, TintWeight) {
    IGlowParticleEmitter* e = Instance(Burst(1, [](Emitter& em, Layer& l) {
        em[kTintWeight] = Curve::Const(0.5f);
        l.colour.keys = {{0, 1, 0, 0, 1}};
    }));
    e->SetColor(0, 0, 1, 1);
    e->Update(0, 0.02f, 0, 0, 0, true);
    e->RenderAll();
    // A weight of 0.5 blends the layer's red with the blue set through SetColor into (0.5, 0,
    // 0.5), so red and blue both pack to 0x80. The result is the same under either channel order.
    EXPECT_EQ(device.Quads()[0].colour, 0xFF800080u);
}

TEST_F(GlowTest, BatchesOf512) {
    IGlowParticleEmitter* e = Instance(Burst(1200));
    e->Update(0, 0.02f, 0, 0, 0, true);
    device.ClearDraws();
    EXPECT_EQ(e->RenderAll(), 1200);
    // 1200 particles split into batches of 512: 512 + 512 + 176.
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[0].quads, 512);
    EXPECT_EQ(device.draws[1].quads, 512);
    EXPECT_EQ(device.draws[2].quads, 176);
    EXPECT_EQ(device.calls[0], "SetRenderMode 0 1");
    EXPECT_EQ(device.calls[1], "SetBlendMode 1 5");
    EXPECT_EQ(device.calls[2], "SetTexture 0 null");
    // A limit of zero draws nothing.
    EXPECT_EQ(e->Render(0, false), 0);
}

TEST_F(GlowTest, SelectionAndOrder) {
    // Particles at x = 0..9 in birth order, told apart by their position.
    auto run = [&](bool newestFirst, int m, bool randomPick) {
        // The emit callback has no captures, so it can convert to a plain function pointer; the
        // counter is therefore static and reset on each run.
        static int next;
        next = 0;
        IGlowParticleEmitter* e = Instance(Burst(10, [&](Emitter&, Layer& l) { l.newestFirst = newestFirst; }));
        e->SetEmitCallback([](GlowEmitCallbackData* d, void*) { d->x = static_cast<float>(next++); }, nullptr);
        e->Update(0, 0.02f, 0, 0, 0, true);
        device.ClearDraws();
        int drawn = e->Render(m, randomPick);
        std::vector<int> order;
        std::vector<GlowParticleVertex> q = device.Quads();
        // A particle's x is the midpoint of corners 0 and 2, rounded to undo float error.
        for (size_t i = 0; i < q.size(); i += 4) order.push_back(static_cast<int>(std::lround((q[i].x + q[i + 2].x) / 2)));
        EXPECT_EQ(drawn, static_cast<int>(order.size()));
        return order;
    };
    // A limit of 3 keeps the three newest particles (7, 8, 9); newestFirst reverses their draw
    // order.
    EXPECT_EQ(run(false, 3, false), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(run(true, 3, false), (std::vector<int>{9, 8, 7}));
    // A limit of −1, or a random pick whose limit exceeds the count, draws all 10.
    EXPECT_EQ(run(false, -1, false).size(), 10u);
    EXPECT_EQ(run(false, 20, true).size(), 10u);
    GlowRandom::Seed(3);
    EXPECT_LE(run(false, 4, true).size(), 10u);
}

TEST_F(GlowTest, InvisibleParticlesCountTowardTheLimit) {
    // At visibility 0.01 no quad is drawn, yet Render(3) still returns 0 and issues no draw call.
    IGlowParticleEmitter* e = Instance(Burst(5, [](Emitter&, Layer& l) { l[kVisibility] = Curve::Const(0.01f); }));
    e->Update(0, 0.02f, 0, 0, 0, true);
    EXPECT_EQ(e->Render(3, false), 0);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(GlowTest, SubEmittersDrawFirstWithTheRootScale) {
    IGlowParticleEmitter* e = Instance(Burst(1, [](Emitter&, Layer& l) {
        l.additive = true;
        l.subEmitters.push_back(BurstEmitter(2));
    }));
    e->SetScale(2);
    e->Update(0, 0.02f, 50, 50, 0, true);
    EXPECT_EQ(e->GetParticleCount(), 3);
    EXPECT_EQ(e->RenderAll(), 3);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].quads, 2);
    EXPECT_EQ(device.draws[0].blendDestination, 5) << "the sub-emitter's layer first";
    EXPECT_EQ(device.draws[1].blendDestination, 1);
    // The root is at 50 × 2 = 100, and each corner lies a scaled half-size of 64 × 2 = 128 away in
    // x, so the sub-emitter uses the root's scale.
    for (const GlowParticleVertex& v : device.Quads()) EXPECT_EQ(std::fabs(v.x - 100), 128);
    device.ClearDraws();
    EXPECT_EQ(e->Render(2, false), 2) << "the limit is shared out among the sub-emitters";
}

TEST_F(GlowTest, TransformOnTheFlatPath) {
    IGlowParticleEmitter* e = Instance(Burst(1));
    const float shift[3][4] = {{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}};
    e->SetTransform(shift);
    e->Update(0, 0.02f, 0, 0, 0, true);
    e->RenderAll();
    std::vector<GlowParticleVertex> q = device.Quads();
    // The matrix's last column translates by (5, 6, 7): −64 + 5 = −59, −64 + 6 = −58, z = 7.
    EXPECT_FLOAT_EQ(q[0].x, -59);
    EXPECT_FLOAT_EQ(q[0].y, -58);
    EXPECT_FLOAT_EQ(q[0].z, 7);
}

TEST_F(GlowTest, VolumeEmitterOrientedQuads) {
    IGlowParticleEmitter* e = Instance(Burst(1, [](Emitter& em, Layer& l) {
        em.volume = true;
        l.orientationMode = 1;
        l.angleMode = 2;
        l.angleDegrees = 90;
    }));
    EXPECT_TRUE(e->IsVolume());
    e->Update(0, 0.02f, 0, 0, 0, true);
    e->RenderAll();
    std::vector<GlowParticleVertex> q = device.Quads();
    ASSERT_EQ(q.size(), 4u);
    // U = (1,0,0) times the quarter turn about N = (0,0,1): the quad's first edge runs along -y.
    EXPECT_NEAR(q[1].x - q[0].x, 0, 1e-3);
    EXPECT_NEAR(q[1].y - q[0].y, -128, 1e-3);
    EXPECT_EQ(q[0].v, 1) << "volume emitters flip v";
}

TEST_F(GlowTest, MeshParticlesSetTheirWorldMatrix) {
    File file = Burst(2, [](Emitter& em, Layer& l) {
        em.volume = true;
        l.orientationMode = 1;
        l.meshes.push_back({1, 1, 2, true});
    });
    Object object;
    object.id = 1;
    object.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    object.faces = {0, 1, 2};
    object.channels.push_back({{0, 0, 1, 0, 0, 1}, {0, 1, 2}});
    file.objects.push_back(object);
    file.meshes.push_back({1, 1, {1, 1, 1}});
    IGlowParticleEmitter* e = Instance(file);
    e->Update(0, 0.02f, 0, 0, 0, true);
    device.ClearDraws();
    EXPECT_EQ(e->RenderAll(), 2);
    // Two particles with two SetWorldMatrix calls each make four calls.
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "SetWorldMatrix"), 4) << "pose, then cleared, per particle";
}

TEST(GlowLibrary, LifecycleAndDeviceFailures) {
    IGlowParticleLibrary* other = CreateParticleLibrary(0x99999);
    // The library tolerates a null pointer in DestroyParticleLibrary.
    EXPECT_NE(other, nullptr) << "no version block: any version";
    DestroyParticleLibrary(other);
    DestroyParticleLibrary(nullptr);

    RecordingDevice device;
    IGlowParticleLibrary* library = CreateParticleLibrary(0x10109);
    MemoryStream stream(WriteGlowFile(Burst(1)));
    // Loading needs a device, because the vertex buffer is created in SetDevice.
    EXPECT_THROW(library->LoadGlowFile(&stream), CGlowException) << "no device yet";
    EXPECT_EQ(library->SetDevice(&device), 0);
    // 2048 vertices is one 512-quad batch at four vertices per quad; 28 bytes covers the vertex's
    // seven 4-byte fields x, y, z, w, colour, u, v.
    EXPECT_EQ(device.calls[0], "CreateVertexBuffer 2048 28 65549");
    EXPECT_EQ(library->SetDevice(&device), 0);
    EXPECT_EQ(device.buffers.size(), 1u) << "a second SetDevice replaces the buffer";

    std::unique_ptr<IGlowFile> file(library->LoadGlowFile(&stream));
    std::unique_ptr<IGlowParticleEmitter> e(file->CreateEmitter("e"));
    e->Update(0, 0.02f, 0, 0, 0, true);
    // Releasing the device objects frees the vertex buffer, so a later render throws until
    // SetDevice creates a new one.
    library->DestroyDeviceObjects();
    EXPECT_TRUE(device.buffers.empty());
    EXPECT_THROW(e->RenderAll(), CGlowException) << "drawing without the particle buffer";

    // A failing create call surfaces as a graphics exception carrying the device's result code.
    device.failCreateVertexBuffer = -5;
    try {
        library->SetDevice(&device);
        FAIL();
    } catch (const GlowGraphics::CGlowGraphicsException& ex) {
        EXPECT_STREQ(ex.GetExceptionMessage(), "Can't particles vertex buffer");
        EXPECT_EQ(ex.GetResult(), -5);
    }
    device.failCreateVertexBuffer = 0;
    library->SetDevice(&device);
    e->Update(0, 0.02f, 0, 0, 0, true);
    e->Update(0.02f, 0.02f, 0, 0, 0, true);
    // A failing lock of the vertex buffer makes RenderAll throw a graphics exception.
    device.failLock = -3;
    File burst = OneLayer([](Emitter&, Layer& l) {
        MakeBurst(l, 1);
    });
    MemoryStream burstStream(WriteGlowFile(burst));
    std::unique_ptr<IGlowFile> burstFile(library->LoadGlowFile(&burstStream));
    std::unique_ptr<IGlowParticleEmitter> b(burstFile->CreateEmitter("e"));
    b->Update(0, 0.02f, 0, 0, 0, true);
    EXPECT_THROW(b->RenderAll(), GlowGraphics::CGlowGraphicsException);
    device.failLock = 0;
    // Emitters are released before their files, and both before the library is destroyed.
    b.reset();
    e.reset();
    burstFile.reset();
    file.reset();
    library->DestroyDeviceObjects();
    DestroyParticleLibrary(library);
}

TEST(GlowLibrary, LoadFromPath) {
    RecordingDevice device;
    IGlowParticleLibrary* library = CreateParticleLibrary(0x10109);
    library->SetDevice(&device);
    std::string path = ::testing::TempDir() + "glow_from_path.glow";
    std::vector<uint8_t> bytes = WriteGlowFile(OneLayer());
    ASSERT_TRUE(kvr_tools::WriteWholeFile(path, bytes));
    std::unique_ptr<IGlowFile> file(library->LoadGlowFileFromPath(path.c_str()));
    EXPECT_EQ(file->GetEmitterCount(), 1);
    // One trailing byte makes the file invalid, and the error message names the path.
    bytes.push_back(0);
    ASSERT_TRUE(kvr_tools::WriteWholeFile(path, bytes));
    try {
        library->LoadGlowFileFromPath(path.c_str());
        FAIL();
    } catch (const CGlowException& e) {
        EXPECT_EQ(std::string(e.GetExceptionMessage()), "Invalid or corrupted .glow file '" + path + "'");
    }
    try {
        library->LoadGlowFileFromPath("/nonexistent.glow");
        FAIL();
    } catch (const CGlowException& e) {
        EXPECT_STREQ(e.GetExceptionMessage(), "Unable to open .glow file '/nonexistent.glow'");
    }
    file.reset();
    library->DestroyDeviceObjects();
    DestroyParticleLibrary(library);
}

TEST(GlowLibrary, ExceptionCopies) {
    char text[] = "plain";
    CGlowException a(text), b("%s %d", "formatted", 5), c;
    // Copying by constructor and by assignment keeps the message, whether it was plain or
    // formatted; a default-constructed exception has a null message.
    CGlowException d(b);
    c = a;
    EXPECT_STREQ(a.GetExceptionMessage(), "plain");
    EXPECT_STREQ(c.GetExceptionMessage(), "plain");
    EXPECT_STREQ(d.GetExceptionMessage(), "formatted 5");
    EXPECT_EQ(CGlowException().GetExceptionMessage(), nullptr);
}

} // namespace
} // namespace GlowTests
