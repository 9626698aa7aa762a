// The render path's CPU work per frame on the Direct3D 9 layer's recording backend (no GL), for
// 1 000, 10 000 and 100 000 culled instances of one lit material, half of them outside the
// view: the visibility step, the state sharing and the execution of the first-light list, each
// as ns_per_instance. Peer of the visibility: BruteForceVisibility, the same box test of the
// same boxes and world matrices kept in one contiguous array. Rebuild10000: the draw lists of
// 10 000 lit instances (two draw calls each) rebuilt with the variant cached, and the heap the
// built lists take (heap_bytes_per_instance). The recording backend formats a trace line per
// device call; the trace is emptied between iterations, outside the timing.
// Run: build/bench/render_path_cpu_bench
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

#include <ICommonPlugin.h>
#include <IRenderer.h>
#include <d3dx9.h>
#include <kvr_d3d9_host.h>
#include <kvr_win32_host.h>

#include "renderer_test_hooks.h"

extern "C" HRESULT PluginCreate(void** out);

namespace {

// A renderer on a recording device, made once for the process.
struct Recording {
  IRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
  Recording() {
    KvrD3D9SetBackend(KVR_D3D9_BACKEND_RECORDING);
    HWND window = KvrCreateWindowHandle(nullptr, WS_OVERLAPPEDWINDOW);
    void* created = nullptr;
    PluginCreate(&created);
    static_cast<IUnknown*>(created)->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&renderer));
    static_cast<IUnknown*>(created)->Release();
    const RenderSettings settings = {800, 600, 32, 0, 0, 1};
    renderer->Initialize(window, 0, &settings);
    renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks));
  }
};
Recording& R() {
  static Recording recording;
  return recording;
}

IRenderer::IMesh* Cube() {
  std::vector<float> positions, zeros(36 * 3, 0.0f);
  const float corner[8][3] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                              {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
  const int triangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
                                {3, 2, 6}, {3, 6, 7}, {0, 3, 7}, {0, 7, 4}, {1, 5, 6}, {1, 6, 2}};
  for (const auto& t : triangles)
    for (int k : t) positions.insert(positions.end(), corner[k], corner[k] + 3);
  std::vector<uint32_t> indices(36);
  for (uint32_t i = 0; i < 36; ++i) indices[i] = i;
  const uint32_t* streams[3] = {indices.data(), indices.data(), indices.data()};
  const uint32_t counts[3] = {36, 36, 36};
  IRenderer::IMesh* mesh = nullptr;
  R().renderer->CreateMeshTexNormal(streams, counts, 36, positions.data(), 0, zeros.data(), 1, zeros.data(), 2, &mesh);
  return mesh;
}

// Instance i: on a grid twice as wide as the orthographic view, so half are culled.
D3DXMATRIX World(int i, int count) {
  int columns = 1;
  while (columns * columns < count * 2) ++columns;
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, -80.0f + 160.0f * float(i % columns) / float(columns),
                        -30.0f + 60.0f * float(i / columns) / float((count + columns - 1) / columns), 0);
  return m;
}

struct Scene {
  IRenderer::IScene* scene = nullptr;
  IRenderer::IMesh* mesh = nullptr;
  IRenderer::IStandardMaterial* material = nullptr;
  IRenderer::ILightSource* light = nullptr;
  std::vector<IRenderer::IInstance*> instances;
  std::vector<IUnknown*> handles;
  explicit Scene(int count, bool build = true) {
    IRenderer* r = R().renderer;
    r->CreateScene(&scene);
    scene->SetViewLookAt(0, 0, 50, 0, 0, 0, 0, 1, 0);
    scene->SetOrtho(80, 60, 1, 100);
    mesh = Cube();
    r->CreateStandardMaterial(&material);
    material->SetLightingModel(1);
    r->CreateLightSource(&light);
    light->SetType(LIGHT_TYPE_DIRECTIONAL);
    handles.push_back(nullptr);
    scene->AddLight(light, &handles.back());
    instances.resize(count);
    for (int i = 0; i < count; ++i) {
      r->CreateInstance(mesh, &instances[i]);
      instances[i]->SetMaterial(material);
      instances[i]->SetCulling(true);
      const D3DXMATRIX w = World(i, count);
      const float world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, w._41, w._42, w._43};
      instances[i]->SetTransform(world);
      handles.push_back(nullptr);
      scene->AddInstance(instances[i], &handles.back());
    }
    if (build) {
      r->RenderScene(scene);
      KvrD3D9ClearCallLog();
    }
  }
  ~Scene() {
    for (IUnknown* h : handles) h->Release();
    for (IRenderer::IInstance* i : instances) i->Release();
    light->Release();
    material->Release();
    mesh->Release();
    scene->Release();
    KvrD3D9ClearCallLog();
  }
};

void Step(benchmark::State& state, uint32_t step) {
  const int count = int(state.range(0));
  Scene s(count);
  // Sharing and execution see the skip flags of one visibility step.
  R().hooks->RunDrawListStep(s.scene, 2, 0);
  for (auto _ : state) {
    R().hooks->RunDrawListStep(s.scene, 2, step);
    if (step == 2) {
      state.PauseTiming();
      KvrD3D9ClearCallLog();
      state.ResumeTiming();
    }
  }
  state.counters["ns_per_instance"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                     benchmark::Counter::kInvert);
}

// The same boxes and world matrices in one array, tested as the visibility step tests them.
void BruteForceVisibility(benchmark::State& state) {
  const int count = int(state.range(0));
  struct Item {
    D3DXVECTOR3 minimum, maximum;
    D3DXMATRIX world;
  };
  std::vector<Item> items(count);
  for (int i = 0; i < count; ++i) items[i] = {{-.5f, -.5f, -.5f}, {.5f, .5f, .5f}, World(i, count)};
  std::vector<uint8_t> skip(count);
  D3DXMATRIX view, projection, viewProjection;
  const D3DXVECTOR3 eye(0, 0, 50), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  D3DXMatrixOrthoRH(&projection, 80, 60, 1, 100);
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const Item& item = items[i];
      D3DXMATRIX m;
      D3DXMatrixMultiply(&m, &item.world, &viewProjection);
      D3DXVECTOR4 p[8];
      for (int c = 0; c < 8; ++c)
        p[c] = D3DXVECTOR4(c & 1 ? item.maximum.x : item.minimum.x, c & 2 ? item.maximum.y : item.minimum.y,
                           c & 4 ? item.maximum.z : item.minimum.z, 1);
      D3DXVec4TransformArray(p, sizeof(D3DXVECTOR4), p, sizeof(D3DXVECTOR4), &m, 8);
      unsigned all = 0x3F;
      for (const D3DXVECTOR4& q : p)
        all &= (q.x < -q.w) | (q.x > q.w) << 1 | (q.y < -q.w) << 2 | (q.y > q.w) << 3 | (q.z < 0) << 4 |
               (q.z > q.w) << 5;
      skip[i] = all != 0;
    }
    benchmark::DoNotOptimize(skip.data());
  }
  state.counters["ns_per_instance"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                     benchmark::Counter::kInvert);
}

void Rebuild(benchmark::State& state) {
  const int count = int(state.range(0));
  CEffect3DDesc desc;
  desc.lighting_model = 1;
  desc.active_light_count = 1;
  HRESULT hr;
  R().hooks->GetEffect3D(desc, &hr);  // the variant is cached
  Scene s(count, false);
  malloc_trim(0);
  const size_t before = mallinfo2().uordblks;
  R().renderer->RenderScene(s.scene);
  const size_t after = mallinfo2().uordblks;
  KvrD3D9ClearCallLog();
  for (auto _ : state) R().hooks->RunDrawListStep(s.scene, 2, 3);
  state.counters["heap_bytes_per_instance"] = double(after - before) / double(count);
  KvrDrawCallValues v;
  R().hooks->ReadDrawCall(s.scene, 3, 1u << 30, &v);
  state.counters["additional_light_calls"] = v.entryCount;
}

void RegisterAll() {
  for (int count : {1000, 10000, 100000}) {
    benchmark::RegisterBenchmark("BruteForceVisibility", BruteForceVisibility)->Arg(count);
    benchmark::RegisterBenchmark("Visibility", Step, 0)->Arg(count);
    benchmark::RegisterBenchmark("ShareState", Step, 1)->Arg(count);
    benchmark::RegisterBenchmark("Execute", Step, 2)->Arg(count);
  }
  benchmark::RegisterBenchmark("Rebuild", Rebuild)->Arg(10000)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
