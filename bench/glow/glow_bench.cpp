// Glow particle throughput: MoveParticles + Update + RenderAll into a recording device that
// keeps nothing, for one emitter of about 1,000, 10,000 and 100,000 live particles (noise off,
// and on at 10,000) and for 50 small emitters, next to a flat loop doing the same per-particle
// work at the same counts (emission of the dead, lifetime, two keyed over-life curves looked up,
// one quad written into a vertex array of all the particles, so that neither side's data sit in
// cache at 100,000); effect parsing; our own TGA and PSD decoders next to stb_image. The rates
// are particles per second (items_per_second).
#include "GlowParticles.h"
#include "bitmap_io.h"
#include "game_effects.h"
#include "glow_writer.h"
#include "memory_stream.h"
#include "recording_device.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#include <stb/stb_image.h>

using namespace GlowTools;
using namespace GlowParticles;

namespace {

struct Scene {
    RecordingDevice device;
    IGlowParticleLibrary* library = CreateParticleLibrary(0x10109);
    std::unique_ptr<IGlowFile> file;
    std::vector<std::unique_ptr<IGlowParticleEmitter>> emitters;
    float time = 0;

    Scene(float rate, float noise, int count) {
        device.keepVertices = false;
        device.recordCalls = false;
        library->SetDevice(&device);
        File f;
        Emitter e;
        e.name = "bench";
        e[kEmissionSpread] = Curve::Const(6.283f);
        Layer l;
        l.additive = true;
        l[kRate] = Curve::Const(rate);
        l[kLife] = Curve::Const(50);
        l[kVelocity] = Curve::Const(60);
        l[kNoise] = Curve::Const(noise);
        l[kVisibilityOverLife] = Curve::Keys({{0, 1}, {1, 0}});
        l[kSizeOverLife] = Curve::Keys({{0, 0.5f}, {1, 1.5f}});
        e.layers.push_back(l);
        f.emitters.push_back(e);
        MemoryStream stream(WriteGlowFile(f));
        file.reset(library->LoadGlowFile(&stream));
        for (int i = 0; i < count; ++i) emitters.emplace_back(file->CreateEmitter("bench"));
        for (int k = 0; k < 60; ++k) Step();
    }
    ~Scene() {
        emitters.clear();
        file.reset();
        library->DestroyDeviceObjects();
        DestroyParticleLibrary(library);
    }
    int Step() {
        int particles = 0;
        for (auto& e : emitters) {
            e->MoveParticles(time, 0.02f);
            e->Update(time, 0.02f, 400, 300, 0, true);
            particles += e->RenderAll();
        }
        time += 0.02f;
        return particles;
    }
};

void Run(benchmark::State& state, float rate, float noise, int emitters) {
    Scene scene(rate, noise, emitters);
    int64_t particles = 0;
    for (auto _ : state) particles += scene.Step();
    state.SetItemsProcessed(particles);
    state.counters["live"] = static_cast<double>(particles) / static_cast<double>(state.iterations());
}

void BM_OneEmitter(benchmark::State& state) { Run(state, static_cast<float>(state.range(0)), 0, 1); }
void BM_OneEmitter10kNoise(benchmark::State& state) { Run(state, 10000, 40, 1); }
void BM_FiftySmallEmitters(benchmark::State& state) { Run(state, 200, 0, 50); }
BENCHMARK(BM_OneEmitter)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_OneEmitter10kNoise);
BENCHMARK(BM_FiftySmallEmitters);

// A keyed curve as the effects store them: the value at f in 0..1 by finding its segment.
struct FlatCurve {
    std::vector<std::pair<float, float>> keys;
    float At(float f) const {
        if (f <= keys.front().first) return keys.front().second;
        for (size_t k = 1; k < keys.size(); ++k)
            if (f < keys[k].first) {
                const float t = (f - keys[k - 1].first) / (keys[k].first - keys[k - 1].first);
                return keys[k - 1].second + t * (keys[k].second - keys[k - 1].second);
            }
        return keys.back().second;
    }
};

// The emitter's per-particle work as a flat structure-of-arrays loop: a dead particle is emitted
// again at the emitter in a random direction, the others move and age; visibility and size come
// from keyed curves over the life; every particle writes its quad.
void BM_FlatLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<float> x(n), y(n), dx(n), dy(n), birth(n);
    std::vector<GlowParticleVertex> quads(4 * static_cast<size_t>(n));
    const FlatCurve visibility{{{0, 1}, {1, 0}}}, size{{{0, 0.5f}, {1, 1.5f}}};
    const float life = 50;
    uint32_t random = 0x10109;
    for (int i = 0; i < n; ++i) birth[i] = -static_cast<float>(i % 50) - 100;  // all emitted on the first step
    float now = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            float f = (now - birth[i]) / life;
            if (f >= 1) {
                random = random * 1664525u + 1013904223u;
                const float angle = static_cast<float>(random >> 8) * (6.283f / 16777216.0f);
                birth[i] = now - static_cast<float>(i % 50), x[i] = 400, y[i] = 300;
                dx[i] = std::cos(angle) * 60, dy[i] = std::sin(angle) * 60;
                f = (now - birth[i]) / life;
            }
            x[i] += dx[i] * 0.02f;
            y[i] += dy[i] * 0.02f;
            const float e = size.At(f) * 64;
            const uint32_t a = static_cast<uint32_t>(visibility.At(f) * 255 + 0.5f);
            GlowParticleVertex* q = &quads[static_cast<size_t>(i) * 4];
            for (int k = 0; k < 4; ++k) q[k] = {x[i] + (k == 1 || k == 2 ? e : -e), y[i] + (k >= 2 ? e : -e), 0, 1, a << 24 | 0xFFFFFF, 0, 0};
        }
        now += 1;
        benchmark::DoNotOptimize(quads.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_FlatLoop)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ParseGameEffects(benchmark::State& state) {
    RecordingDevice device;
    IGlowParticleLibrary* library = CreateParticleLibrary(0x10109);
    library->SetDevice(&device);
    std::vector<std::vector<uint8_t>> files;
    size_t bytes = 0;
    for (const GameEffect& effect : GameEffects()) {
        files.push_back(WriteGlowFile(effect.file));
        bytes += files.back().size();
    }
    for (auto _ : state)
        for (const auto& f : files) {
            MemoryStream stream(f);
            delete library->LoadGlowFile(&stream);
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    library->DestroyDeviceObjects();
    DestroyParticleLibrary(library);
}
BENCHMARK(BM_ParseGameEffects);

std::vector<uint8_t> Tga512() {
    std::vector<uint8_t> b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 32, 0x28};
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; x += 16) {
            bool run = (x / 16 + y) % 2;
            b.push_back(run ? 0x8F : 0x0F);
            for (int k = 0; k < (run ? 1 : 16); ++k) b.insert(b.end(), {uint8_t(x + k), uint8_t(y), 77, 255});
        }
    return b;
}

std::vector<uint8_t> Psd512() {
    std::vector<uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 2, 0, 0, 0, 2, 0, 0, 8, 0, 3,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    b.insert(b.end(), 512 * 4 * 2, 0);
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; x += 32) {
                if ((x / 32 + y + c) % 2) {
                    b.insert(b.end(), {uint8_t(257 - 32), uint8_t(y + c)});
                } else {
                    b.push_back(31);
                    for (int k = 0; k < 32; ++k) b.push_back(uint8_t(x + k));
                }
            }
    return b;
}

void DecodeOwn(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    for (auto _ : state) {
        CBitmapIO::CImage image;
        if (!image.Decode(bytes.data(), bytes.size(), 255, false, 0)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 512 * 512);
}

void DecodeStb(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    for (auto _ : state) {
        int w, h, n;
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
        if (!pixels) state.SkipWithError("stb decode failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 512 * 512);
}

void BM_TgaRle512Own(benchmark::State& state) { DecodeOwn(state, Tga512()); }
void BM_TgaRle512Stb(benchmark::State& state) { DecodeStb(state, Tga512()); }
void BM_PsdPackBits512Own(benchmark::State& state) { DecodeOwn(state, Psd512()); }
void BM_PsdPackBits512Stb(benchmark::State& state) { DecodeStb(state, Psd512()); }
BENCHMARK(BM_TgaRle512Own);
BENCHMARK(BM_TgaRle512Stb);
BENCHMARK(BM_PsdPackBits512Own);
BENCHMARK(BM_PsdPackBits512Stb);

} // namespace

BENCHMARK_MAIN();
