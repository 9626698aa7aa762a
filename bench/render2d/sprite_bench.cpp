// Sprite throughput: frames of Q textured, tinted, rotated 32x32 quads from 1, 4 or 64 textures
// (in runs of adjacent quads of one texture), each frame read back so the GL work is finished,
// on the renderer through the real core and on SDL2's OpenGL renderer with SDL_RenderCopyEx.
// Wall time per frame; the counter quads_at_60fps (printed per second) is Q scaled to a 16.7 ms
// frame.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <IEngine.h>
#include <IRenderer.h>
#include <d3d9.h>
#include <kvr_d3d9_host.h>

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

void Report(benchmark::State& state, int quads) {
  state.counters["quads_at_60fps"] =
      benchmark::Counter(double(quads) * double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void SdlSprites(benchmark::State& state) {
  const int count = int(state.range(0)), textures = int(state.range(1));
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return state.SkipWithError(SDL_GetError());
  SDL_Window* window = SDL_CreateWindow("sdl bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) {
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return state.SkipWithError(SDL_GetError());
  }
  std::vector<SDL_Texture*> sdlTextures;
  for (int t = 0; t < textures; ++t) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
    const std::vector<uint8_t> pixels = TexturePixels(t);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kSide * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    sdlTextures.push_back(texture);
  }
  const std::vector<Quad> quads = Quads(count, textures);
  std::vector<uint32_t> readBack(kWidth * kHeight);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Quad& q : quads) {
      SDL_Texture* texture = sdlTextures[q.texture];
      SDL_SetTextureColorMod(texture, q.r, q.g, q.b);
      const SDL_Rect to = {q.x, q.y, kSide, kSide};
      SDL_RenderCopyEx(renderer, texture, nullptr, &to, double(q.angle) * 180.0 / M_PI, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, readBack.data(), kWidth * 4);
    SDL_RenderPresent(renderer);
  }
  Report(state, count);
  for (SDL_Texture* texture : sdlTextures) SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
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
  std::vector<IRenderer::Sprite2DRecord> records;
  for (const Quad& q : quads)
    records.push_back({{q.r / 255.0f, q.g / 255.0f, q.b / 255.0f, 1.0f, q.x, q.y, q.angle, nullptr},
                       rendererTextures[q.texture], 1, 0, kSide, kSide, 0, 0, nullptr});
  std::vector<uint32_t> readBack(kWidth * kHeight);
  IDirect3DSurface9* back = nullptr;
  hooks->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  for (auto _ : state) {
    renderer->DrawTextures(uint32_t(records.size()), records.data(), nullptr);
    KvrD3D9ReadSurface(back, readBack.data(), kWidth * 4);
    renderer->Present();
  }
  Report(state, count);
  back->Release();
  for (IRenderer::ITexture2D* texture : rendererTextures)
    if (texture) texture->Release();
  hooks->Release();
  renderer->Release();
  engine->Release();
}

}  // namespace

BENCHMARK(SdlSprites)->ArgsProduct({{4000}, {1, 4, 64}})->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(RendererSprites)->ArgsProduct({{4000}, {1, 4, 64}})->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

BENCHMARK_MAIN();
