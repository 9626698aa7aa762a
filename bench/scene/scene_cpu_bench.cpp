// Particle CPU cost: time per frame of the particle pass alone (RenderScene of a scene that holds
// only particles) on the Direct3D 9 layer's silent backend (the recording backend's devices, no GL,
// without the text trace of every call, which would cost more than the pass), for 1 000, 10 000 and
// 100 000 records of 4 textures with both blend modes shuffled in depth, and of 1 texture
// (particle_field.h), against a plain loop doing the same view transform, std::sort, quad
// expansion, projection and outcode test on an array. Counters: ns_per_particle; for the renderer also the heap growth per
// stored record after SetParticles (record_heap_bytes) and over the timed frames
// (frame_heap_bytes, expected 0).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <IEngine.h>
#include <IRenderer.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <kvr_d3d9_host.h>

#include "particle_field.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

size_t HeapInUse() { return mallinfo2().uordblks; }

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(benchmark::State& state, int count, double start) {
  state.counters["ns_per_particle"] = 1e9 * (Seconds() - start) / (double(count) * double(state.iterations()));
}

D3DXMATRIX Projection() {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovRH(&projection, 1.5707963f, 4.0f / 3.0f, 1, 100);
  return projection;
}

// The peer: the same work on a plain array, one vertex list per run of texture and blend.
void PlainLoopParticles(benchmark::State& state) {
  const int count = int(state.range(0));
  const std::vector<FieldParticle> field = ParticleField(count, int(state.range(1)));
  D3DXMATRIX view;
  D3DXMatrixIdentity(&view);
  const D3DXMATRIX projection = Projection();
  struct Vertex {
    float x, y, z, w;
    uint32_t colour;
    float u, v;
  };
  std::vector<std::pair<float, int>> order(count);
  std::vector<D3DXVECTOR3> centres(count);
  std::vector<Vertex> vertices;
  size_t drawn = 0;
  const double start = Seconds();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const D3DXVECTOR3 world(field[i].x, field[i].y, field[i].z);
      D3DXVec3TransformCoord(&centres[i], &world, &view);
      order[i] = {centres[i].z, i};
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int first = 0; first < count;) {
      const FieldParticle& head = field[order[first].second];
      vertices.clear();
      int last = first;
      for (; last < count && field[order[last].second].texture == head.texture &&
             field[order[last].second].additive == head.additive;
           ++last) {
        const FieldParticle& p = field[order[last].second];
        const D3DXVECTOR3& c = centres[order[last].second];
        const float h = kParticleSize / 2;
        const float corners[4][2] = {{-h, h}, {h, h}, {-h, -h}, {h, -h}};
        D3DXVECTOR4 clip[4];
        unsigned outside = 0x3F;
        for (int k = 0; k < 4; ++k) {
          const D3DXVECTOR4 v(c.x + corners[k][0], c.y + corners[k][1], c.z, 1);
          D3DXVec4Transform(&clip[k], &v, &projection);
          const float w = clip[k].w;
          outside &= unsigned(clip[k].x < -w) | unsigned(clip[k].x > w) << 1 | unsigned(clip[k].y < -w) << 2 |
                     unsigned(clip[k].y > w) << 3 | unsigned(clip[k].z < 0) << 4 | unsigned(clip[k].z > w) << 5;
        }
        if (outside) continue;
        const uint32_t colour = uint32_t(p.a * 255) << 24 | uint32_t(p.r * 255) << 16 | uint32_t(p.g * 255) << 8 |
                                uint32_t(p.b * 255);
        for (int k : {0, 1, 2, 2, 1, 3})
          vertices.push_back({clip[k].x, clip[k].y, clip[k].z, clip[k].w, colour, float(k & 1), float(k >> 1)});
      }
      drawn += vertices.size();
      first = last;
    }
    benchmark::DoNotOptimize(drawn);
  }
  Report(state, count, start);
}

void RendererParticlePass(benchmark::State& state) {
  const int count = int(state.range(0));
  KvrD3D9SetBackend(KVR_D3D9_BACKEND_SILENT);
  IEngine* engine = nullptr;
  IRenderer* renderer = nullptr;
  IRenderer::IScene* scene = nullptr;
  void* plugin = nullptr;
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  if (FAILED(GetEngine(&engine)) || FAILED(engine->Initialize(0, "scene cpu bench", settings, 33, "scene_bench.log", 0)) ||
      FAILED(engine->GetPlugin(&plugin, 1, 0)) ||
      FAILED(static_cast<IUnknown*>(plugin)->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&renderer))) ||
      FAILED(renderer->CreateScene(&scene))) {
    if (engine) engine->Release();
    return state.SkipWithError("no renderer");
  }
  static_cast<IUnknown*>(plugin)->Release();
  scene->SetPerspectiveFov(1.5707963f, 4.0f / 3.0f, 1, 100);
  std::vector<IRenderer::ITexture2D*> textures(4, nullptr);
  std::vector<uint8_t> pixels(8 * 8 * 4, 255);
  const Texture2DDesc desc = {8, 8, 1, 5};
  const Texture2DLevelData level = {pixels.data(), 32};
  for (IRenderer::ITexture2D*& texture : textures) renderer->CreateTextures(1, &desc, &level, &texture);
  std::vector<IRenderer::BillboardRecord> records;
  for (const FieldParticle& p : ParticleField(count, int(state.range(1)))) {
    IRenderer::BillboardRecord record = {};
    record.x = p.x, record.y = p.y, record.z = p.z, record.texture = textures[p.texture];
    record.r = p.r, record.g = p.g, record.b = p.b, record.a = p.a, record.additive = p.additive;
    record.width = record.height = kParticleSize;
    records.push_back(record);
  }
  const size_t beforeSet = HeapInUse();
  scene->SetParticles(uint32_t(records.size()), records.data());
  const size_t afterSet = HeapInUse();
  renderer->RenderScene(scene);  // the first frame sizes the pass's reused arrays
  const size_t beforeFrames = HeapInUse();
  const double start = Seconds();
  for (auto _ : state) renderer->RenderScene(scene);
  Report(state, count, start);
  const size_t afterFrames = HeapInUse();
  state.counters["record_heap_bytes"] = double(afterSet - beforeSet) / double(count);
  state.counters["frame_heap_bytes"] = double(int64_t(afterFrames) - int64_t(beforeFrames));
  state.counters["record_bytes"] = double(sizeof(IRenderer::BillboardRecord));
  scene->SetParticles(0, nullptr);
  for (IRenderer::ITexture2D* texture : textures) texture->Release();
  scene->Release();
  renderer->Release();
  engine->Release();
  KvrD3D9ResetTestHooks();
}

void RegisterAll() {
  for (int textures : {4, 1})
    for (int count : {1000, 10000, 100000})
      for (benchmark::internal::Benchmark* b :
           {benchmark::RegisterBenchmark("PlainLoopParticles", PlainLoopParticles),
            benchmark::RegisterBenchmark("RendererParticlePass", RendererParticlePass)})
        b->Args({count, textures})->Unit(benchmark::kMillisecond)->MinTime(0.5);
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
