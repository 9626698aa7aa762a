// Sprite throughput: frames of Q textured, tinted, rotated 32x32 quads from 1, 4 or 64 textures
// (in runs of adjacent quads of one texture), each frame ended with glFinish so the GL work is
// inside the time (the frame is read back once, after the timed loop), drawn by the renderer's
// DrawSprites through the real core and by SDL2's OpenGL renderer with SDL_RenderCopyEx, at the
// same 800x600 window size. Each benchmark runs in a process of its own (bench_process.h), so no
// side inherits another's heap or driver state, both on the layer's heap settings (sdl_peer.h);
// the runs alternate between the sides, KVR_BENCH_RUNS of them (default 5), and the time ratios
// of the renderer to each SDL side are printed with their median and spread.
//
// The renderer's 2D passes filter bilinearly, so the SDL peer does too (scale quality "linear"):
// both then draw the same pixels. SdlNearestSprites is SDL at its default nearest sampling, which
// draws blockier rotated sprites and lets Mesa's software rasterizer take a cheaper path: other
// work, shown for reference.
//
// Counters: quads_at_60fps is Q scaled to a 16.7 ms frame from the wall time; cpu_ms_per_frame is
// the CPU time of the whole process per frame, the software rasterizer's threads included. SDL's
// frame time is bimodal on Mesa with many textures (in some processes it doubles, with about a
// thousand page faults a frame): look at its spread too.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <IEngine.h>
#include <IRenderer.h>
#include <d3d9.h>
#include <kvr_d3d9_host.h>

#include "../bench_process.h"
#include "../sdl_peer.h"
#include "renderer_test_hooks.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

constexpr int kWidth = 800, kHeight = 600, kSide = 32;

struct Quad {
  int x, y;
  float angle;
  uint8_t r, g, b;
  int texture;
};

std::vector<Quad> Quads(int count, int textures) {
  std::vector<Quad> quads(count);
  for (int i = 0; i < count; ++i)
    quads[i] = {(i * 37) % (kWidth - kSide), (i * 53) % (kHeight - kSide), 0.01f * float(i % 628),
                uint8_t(128 + i % 128), uint8_t(255 - i % 100), uint8_t(64 + i % 192),
                int(int64_t(i) * textures / count)};
  return quads;
}

std::vector<uint8_t> TexturePixels(int seed) {
  std::vector<uint8_t> rgba(kSide * kSide * 4);
  for (int i = 0; i < kSide * kSide; ++i) {
    rgba[4 * i] = uint8_t(seed * 40 + i), rgba[4 * i + 1] = uint8_t(i / kSide * 8), rgba[4 * i + 2] = uint8_t(seed * 3);
    rgba[4 * i + 3] = uint8_t(i % kSide < 4 ? 0 : 255);
  }
  return rgba;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void Report(benchmark::State& state, int quads, double cpuStart) {
  state.counters["quads_at_60fps"] =
      benchmark::Counter(double(quads) * double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
  state.counters["cpu_ms_per_frame"] = 1000.0 * (ProcessCpuSeconds() - cpuStart) / double(state.iterations());
}

void SdlSprites(benchmark::State& state, const char* scaleQuality) {
  const int count = int(state.range(0)), textures = int(state.range(1));
  SdlPeer peer(kWidth, kHeight, scaleQuality);
  if (!peer.Ok()) return state.SkipWithError(peer.error.c_str());
  SDL_Renderer* renderer = peer.renderer;
  for (int t = 0; t < textures; ++t) SDL_SetTextureBlendMode(peer.AddTexture(TexturePixels(t), kSide), SDL_BLENDMODE_BLEND);
  const std::vector<SDL_Texture*>& sdlTextures = peer.textures;
  const std::vector<Quad> quads = Quads(count, textures);
  std::vector<uint32_t> readBack(kWidth * kHeight);
  // The renderer's GL context is current on this thread.
  const auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Quad& q : quads) {
      SDL_Texture* texture = sdlTextures[q.texture];
      SDL_SetTextureColorMod(texture, q.r, q.g, q.b);
      const SDL_Rect to = {q.x, q.y, kSide, kSide};
      SDL_RenderCopyEx(renderer, texture, nullptr, &to, double(q.angle) * 180.0 / M_PI, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(renderer);
    finish();
  }
  Report(state, count, cpuStart);
  SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, readBack.data(), kWidth * 4);
}

void RendererSprites(benchmark::State& state) {
  const int count = int(state.range(0)), textures = int(state.range(1));
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  IEngine* engine = nullptr;
  if (FAILED(GetEngine(&engine))) return state.SkipWithError("no engine");
  const RenderSettings settings = {kWidth, kHeight, 32, 0, 0, 1};
  void* plugin = nullptr;
  IRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
  if (FAILED(engine->Initialize(0, "render2d bench", settings, 33, "render2d_bench.log", 0)) ||
      FAILED(engine->GetPlugin(&plugin, 1, 0)) ||
      FAILED(static_cast<IUnknown*>(plugin)->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&renderer))) ||
      FAILED(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks)))) {
    engine->Release();
    return state.SkipWithError("no renderer");
  }
  static_cast<IUnknown*>(plugin)->Release();
  std::vector<IRenderer::ITexture2D*> rendererTextures(textures, nullptr);
  for (int t = 0; t < textures; ++t) {
    std::vector<uint8_t> pixels = TexturePixels(t);
    const Texture2DDesc desc = {kSide, kSide, 1, 5};
    const Texture2DLevelData level = {pixels.data(), kSide * 4};
    renderer->CreateTextures(1, &desc, &level, &rendererTextures[t]);
  }
  const std::vector<Quad> quads = Quads(count, textures);
  // Each texture is a sheet of one cell, frame 0: the whole texture, as SDL draws it.
  std::vector<IRenderer::SpriteFrameRecord> frames;
  for (const Quad& q : quads)
    frames.push_back({{q.r / 255.0f, q.g / 255.0f, q.b / 255.0f, 1.0f, q.x, q.y, q.angle, nullptr},
                      rendererTextures[q.texture], 1, 0, kSide, kSide, 0, 0, 1, 1, 0});
  std::vector<uint32_t> readBack(kWidth * kHeight);
  IDirect3DSurface9* back = nullptr;
  hooks->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // The layer's GL context is current on this thread.
  const auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    renderer->DrawSprites(uint32_t(frames.size()), frames.data(), nullptr);
    renderer->Present();
    finish();
  }
  Report(state, count, cpuStart);
  KvrD3D9ReadSurface(back, readBack.data(), kWidth * 4);
  back->Release();
  for (IRenderer::ITexture2D* texture : rendererTextures)
    if (texture) texture->Release();
  hooks->Release();
  renderer->Release();
  engine->Release();
}

void RegisterAll() {
  for (int textures : {1, 4, 64}) {
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark("SdlSprites", SdlSprites, "linear"),
          benchmark::RegisterBenchmark("RendererSprites", RendererSprites),
          benchmark::RegisterBenchmark("SdlNearestSprites", SdlSprites, "nearest")})
      b->Args({4000, textures})->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace bench_process;
  RegisterAll();
  std::string options;
  if (RunIfChild(&argc, argv, &options)) return 0;
  const int runs = Runs();
  const char* const sides[] = {"RendererSprites", "SdlSprites", "SdlNearestSprites"};
  for (int textures : {1, 4, 64}) {
    const std::string args = "/4000/" + std::to_string(textures);
    std::vector<double> times[3];
    for (int r = 0; r < runs; ++r)
      for (int s = 0; s < 3; ++s) {
        times[s].push_back(RunAlone(argv[0], sides[s] + args, options));
        if (times[s].back() < 0) {
          std::fprintf(stderr, "%s%s did not run\n", sides[s], args.c_str());
          return 1;
        }
      }
    for (int s = 1; s < 3; ++s) {
      std::vector<double> ratios;
      for (int r = 0; r < runs; ++r) ratios.push_back(times[0][r] / times[s][r]);
      std::printf("%d textures: RendererSprites / %s frame time = %.2f median (runs %.2f .. %.2f; %.2f / %.2f ms)%s\n",
                  textures, sides[s], Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()), Median(times[0]) / 1e6, Median(times[s]) / 1e6,
                  s == 2 ? " (nearest sampling: other work)" : "");
    }
  }
  benchmark::Shutdown();
  return 0;
}
