// Particle throughput: frames of N billboards of about 6 x 6 pixels (particle_field.h) drawn by
// RenderScene through the real core, against SDL2's OpenGL renderer drawing the same textured
// quads (projected on the CPU, in the same back-to-front order, one SDL_RenderGeometry call per
// run of one texture and blend mode). Both sides do their per-frame work inside the timed loop
// (RenderScene transforms, sorts and builds its vertices every frame; the SDL side projects, sorts
// and builds its runs every frame too) and end each frame with glFinish, so the GL work is inside
// the time; each side reads its frame back once, after the loop. Both run on the layer's heap
// settings (sdl_peer.h).
// Counters: quads_at_60fps is N scaled to a 16.7 ms frame from the wall time; draw_calls the
// calls of one frame.
//
// Vector image: frames of one wide polyline of 100 000 points drawn through a 2D vector image
// instance, against the same triangles (read back from the image's buffers) drawn each frame
// with IRenderer::DrawPolygons.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <IEngine.h>
#include <IRenderer.h>
#include <d3d9.h>
#include <kvr_d3d9_host.h>

#include "../sdl_peer.h"
#include "particle_field.h"
#include "renderer_test_hooks.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

constexpr int kWidth = 800, kHeight = 600, kSide = 8;

std::vector<uint8_t> TexturePixels(int seed) {
  std::vector<uint8_t> rgba(kSide * kSide * 4);
  for (int i = 0; i < kSide * kSide; ++i) {
    rgba[4 * i] = uint8_t(255 - seed * 40), rgba[4 * i + 1] = uint8_t(128 + i), rgba[4 * i + 2] = uint8_t(seed * 60);
    rgba[4 * i + 3] = uint8_t(i % kSide == 0 || i / kSide == 0 ? 0 : 255);
  }
  return rgba;
}

void ToPixel(float x, float y, float z, float& px, float& py) {
  const float xs = 0.75f, ys = 1.0f;  // 90 degrees, 4:3
  px = (x * xs / -z + 1) * kWidth / 2;
  py = (1 - y * ys / -z) * kHeight / 2;
}

void Report(benchmark::State& state, int quads) {
  state.counters["quads_at_60fps"] =
      benchmark::Counter(double(quads) * double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

// glFinish of the GL context current on this thread (SDL's or the layer's), looked up once that
// context exists.
using FinishCall = void (*)();
FinishCall GlFinish() { return reinterpret_cast<FinishCall>(SDL_GL_GetProcAddress("glFinish")); }

void SdlParticles(benchmark::State& state) {
  const int count = int(state.range(0)), textures = int(state.range(1));
  SdlPeer peer(kWidth, kHeight, "linear");  // the particle pass filters bilinearly
  if (!peer.Ok()) return state.SkipWithError(peer.error.c_str());
  SDL_Renderer* renderer = peer.renderer;
  for (int t = 0; t < textures; ++t) peer.AddTexture(TexturePixels(t), kSide);
  const std::vector<SDL_Texture*>& sdlTextures = peer.textures;
  const std::vector<FieldParticle> field = ParticleField(count, textures);
  // Runs of one texture and blend mode, as the particle pass forms them; their arrays are kept
  // from frame to frame, as the pass keeps its own.
  struct Run {
    int texture;
    uint8_t additive;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
  };
  std::vector<Run> runs;
  std::vector<FieldParticle> sorted;
  size_t used = 0;
  const FinishCall finish = GlFinish();
  for (auto _ : state) {
    sorted = field;
    std::sort(sorted.begin(), sorted.end(), [](const FieldParticle& a, const FieldParticle& b) { return a.z < b.z; });
    used = 0;
    for (const FieldParticle& p : sorted) {
      if (used == 0 || runs[used - 1].texture != p.texture || runs[used - 1].additive != p.additive) {
        if (used == runs.size()) runs.emplace_back();
        Run& next = runs[used++];
        next.texture = p.texture, next.additive = p.additive;
        next.vertices.clear(), next.indices.clear();
      }
      Run& run = runs[used - 1];
      float x0, y0, x1, y1;
      ToPixel(p.x - kParticleSize / 2, p.y + kParticleSize / 2, p.z, x0, y0);
      ToPixel(p.x + kParticleSize / 2, p.y - kParticleSize / 2, p.z, x1, y1);
      const SDL_Color c = {uint8_t(p.r * 255), uint8_t(p.g * 255), uint8_t(p.b * 255), uint8_t(p.a * 255)};
      const int base = int(run.vertices.size());
      run.vertices.push_back({{x0, y0}, c, {0, 0}});
      run.vertices.push_back({{x1, y0}, c, {1, 0}});
      run.vertices.push_back({{x0, y1}, c, {0, 1}});
      run.vertices.push_back({{x1, y1}, c, {1, 1}});
      for (int k : {0, 1, 2, 2, 1, 3}) run.indices.push_back(base + k);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 255, 255);
    SDL_RenderClear(renderer);
    for (size_t r = 0; r < used; ++r) {
      const Run& run = runs[r];
      SDL_Texture* texture = sdlTextures[run.texture];
      SDL_SetTextureBlendMode(texture, run.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
      SDL_RenderGeometry(renderer, texture, run.vertices.data(), int(run.vertices.size()), run.indices.data(),
                         int(run.indices.size()));
    }
    // Finished before its Present, which draws nothing more here (glFinish after SDL's Present on
    // the offscreen driver crashes inside Mesa).
    SDL_RenderFlush(renderer);
    finish();
    SDL_RenderPresent(renderer);
  }
  Report(state, count);
  state.counters["draw_calls"] = double(used);
  std::vector<uint32_t> readBack(kWidth * kHeight);
  SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, readBack.data(), kWidth * 4);
}

// The engine with its renderer, a scene with the benchmark's camera and the back buffer.
struct Stage {
  explicit Stage(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const RenderSettings settings = {kWidth, kHeight, 32, 0, 0, 1};
    void* plugin = nullptr;
    if (FAILED(GetEngine(&engine)) || FAILED(engine->Initialize(0, "scene bench", settings, 33, "scene_bench.log", 0)) ||
        FAILED(engine->GetPlugin(&plugin, 1, 0)) ||
        FAILED(static_cast<IUnknown*>(plugin)->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&renderer))) ||
        FAILED(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks))) ||
        FAILED(renderer->CreateScene(&scene))) {
      state.SkipWithError("no renderer");
      return;
    }
    static_cast<IUnknown*>(plugin)->Release();
    renderer->SetClearColor(0, 0, 1);
    scene->SetPerspectiveFov(1.5707963f, 4.0f / 3.0f, 1, 100);
    hooks->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    renderer->Present();
    finish = GlFinish();
  }
  ~Stage() {
    if (back) back->Release();
    if (scene) scene->Release();
    if (hooks) hooks->Release();
    if (renderer) renderer->Release();
    if (engine) engine->Release();
  }
  bool Ready() const { return back != nullptr; }
  void Frame() {
    renderer->RenderScene(scene);
    renderer->Present();
    finish();
  }
  // After the timed frames, as the SDL side reads its last.
  void ReadBack() { KvrD3D9ReadSurface(back, readBack.data(), kWidth * 4); }

  IEngine* engine = nullptr;
  IRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
  IRenderer::IScene* scene = nullptr;
  IDirect3DSurface9* back = nullptr;
  FinishCall finish = nullptr;
  std::vector<uint32_t> readBack = std::vector<uint32_t>(kWidth * kHeight);
};

int CountDraws(const char* trace, const char* call) {
  int n = 0;
  for (const char* at = trace; (at = std::strstr(at, call)); ++at) n += at == trace || at[-1] == '\n';
  return n;
}

void RendererParticles(benchmark::State& state) {
  const int count = int(state.range(0)), textures = int(state.range(1));
  Stage stage(state);
  if (!stage.Ready()) return;
  std::vector<IRenderer::ITexture2D*> rendererTextures(textures, nullptr);
  for (int t = 0; t < textures; ++t) {
    std::vector<uint8_t> pixels = TexturePixels(t);
    const Texture2DDesc desc = {kSide, kSide, 1, 5};
    const Texture2DLevelData level = {pixels.data(), kSide * 4};
    stage.renderer->CreateTextures(1, &desc, &level, &rendererTextures[t]);
  }
  std::vector<IRenderer::BillboardRecord> records;
  for (const FieldParticle& p : ParticleField(count, textures)) {
    IRenderer::BillboardRecord record = {};
    record.x = p.x, record.y = p.y, record.z = p.z, record.texture = rendererTextures[p.texture];
    record.r = p.r, record.g = p.g, record.b = p.b, record.a = p.a, record.additive = p.additive;
    record.width = record.height = kParticleSize;
    records.push_back(record);
  }
  stage.scene->SetParticles(uint32_t(records.size()), records.data());
  for (auto _ : state) stage.Frame();
  Report(state, count);
  stage.ReadBack();
  KvrD3D9EnableCallLog(TRUE);
  KvrD3D9ClearCallLog();
  stage.Frame();
  state.counters["draw_calls"] = double(CountDraws(KvrD3D9GetCallLog(), "DrawPrimitiveUP("));
  KvrD3D9EnableCallLog(FALSE);
  stage.scene->SetParticles(0, nullptr);
  for (IRenderer::ITexture2D* texture : rendererTextures)
    if (texture) texture->Release();
}

// One wide polyline of 100 000 points, a serpentine of rows four pixels apart.
std::vector<VectorPoint2D> Serpentine() {
  std::vector<VectorPoint2D> points(100000);
  for (int i = 0; i < int(points.size()); ++i) {
    const int row = i / 780, col = i % 780;
    points[i] = {float(row % 2 ? 790 - col : 10 + col), float(20 + row * 4 + (col % 2))};
  }
  return points;
}

IRenderer::IVectorImage* SerpentineImage(IRenderer* renderer, const std::vector<VectorPoint2D>& points) {
  VectorPrimitive line = {};
  line.kind = 1, line.polyline = {uint32_t(points.size()), points.data(), 1, 0.5f, 0, 0, 2.0f};
  IRenderer::IVectorImage* image = nullptr;
  renderer->CreateVectorImage(1, &line, &image);
  return image;
}

void VectorImageInstance2D(benchmark::State& state) {
  Stage stage(state);
  if (!stage.Ready()) return;
  const std::vector<VectorPoint2D> points = Serpentine();
  IRenderer::IVectorImage* image = SerpentineImage(stage.renderer, points);
  IRenderer::IVectorImageInstance2D* instance = nullptr;
  IUnknown* handle = nullptr;
  stage.renderer->CreateVectorImageInstance2D(image, &instance);
  stage.scene->AddVectorImageInstance2D(instance, &handle);
  for (auto _ : state) stage.Frame();
  handle->Release();
  instance->Release();
  image->Release();
}

void VectorImageAsPolygons(benchmark::State& state) {
  Stage stage(state);
  if (!stage.Ready()) return;
  const std::vector<VectorPoint2D> points = Serpentine();
  IRenderer::IVectorImage* image = SerpentineImage(stage.renderer, points);
  // The image's own triangles: its lines buffer through its index buffer.
  KvrVectorImageParts parts = {};
  stage.hooks->GetVectorImageParts(image, &parts);
  struct LinesVertex {
    float x, y;
    D3DCOLOR colour;
  };
  void* vertexData = nullptr;
  void* indexData = nullptr;
  D3DINDEXBUFFER_DESC indexDesc = {};
  parts.indices->GetDesc(&indexDesc);
  parts.lines->Lock(0, 0, &vertexData, D3DLOCK_READONLY);
  parts.indices->Lock(0, 0, &indexData, D3DLOCK_READONLY);
  std::vector<Vertex2D> vertices;
  std::vector<uint8_t> codes;
  for (uint32_t b = 0; b < parts.batchCount; ++b) {
    const VectorImageBatch& batch = parts.batches[b];
    for (uint32_t i = 0; i < batch.primitive_count * 3; ++i) {
      const uint32_t index = indexDesc.Format == D3DFMT_INDEX16
                                 ? static_cast<const uint16_t*>(indexData)[batch.start_index + i]
                                 : static_cast<const uint32_t*>(indexData)[batch.start_index + i];
      const LinesVertex& v = static_cast<const LinesVertex*>(vertexData)[batch.base_vertex + index];
      vertices.push_back({int32_t(v.x), int32_t(v.y), 1, 0.5f, 0, 1});
      codes.push_back(i % 3 == 2);
    }
  }
  parts.indices->Unlock();
  parts.lines->Unlock();
  image->Release();
  for (auto _ : state) {
    stage.renderer->DrawPolygons(uint32_t(vertices.size()), vertices.data(), codes.data(), false, nullptr);
    stage.Frame();
  }
  state.counters["triangles"] = double(vertices.size() / 3);
}

// Peers side by side, so a change of machine load hits both alike.
void RegisterAll() {
  for (int textures : {1, 4})
    for (benchmark::internal::Benchmark* b : {benchmark::RegisterBenchmark("SdlParticles", SdlParticles),
                                              benchmark::RegisterBenchmark("RendererParticles", RendererParticles)})
      b->Args({20000, textures})->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
  for (benchmark::internal::Benchmark* b : {benchmark::RegisterBenchmark("VectorImageInstance2D", VectorImageInstance2D),
                                            benchmark::RegisterBenchmark("VectorImageAsPolygons", VectorImageAsPolygons)})
    b->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
