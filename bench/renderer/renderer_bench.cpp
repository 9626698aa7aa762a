// Renderer start-up on this machine's GL (from Initialize to the first presented frame, the
// fixed effects included) and the compile time of the largest 3D variant, offscreen.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <ICoreRenderer.h>
#include <IEngine.h>

#include "effect3D_desc.h"
#include "renderer_test_hooks.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

struct Engine {
  IEngine* engine = nullptr;
  ICoreRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
  bool ok = false;

  Engine() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (FAILED(GetEngine(&engine))) return;
    const RenderSettings settings = {800, 600, 32, 0, 0, 1};
    if (FAILED(engine->Initialize(0, "renderer bench", settings, 33, "renderer_bench.log", 0))) return;
    void* plugin = nullptr;
    if (FAILED(engine->GetPlugin(&plugin, 1, 0))) return;
    renderer = static_cast<ICoreRenderer*>(plugin);
    ok = SUCCEEDED(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks)));
  }
  ~Engine() {
    if (hooks) hooks->Release();
    if (renderer) renderer->Release();
    if (engine) engine->Release();
  }
};

Engine& Shared() {
  static Engine engine;
  return engine;
}

// A fresh engine: the window, the plugins and the renderer's Initialize with every effect
// compiled for the first time in this process, then the first Present.
void BM_ColdStartUp(benchmark::State& state) {
  for (auto _ : state) {
    Engine e;
    if (!e.ok || FAILED(e.renderer->Present())) return state.SkipWithError("the engine did not start");
  }
}
BENCHMARK(BM_ColdStartUp)->Unit(benchmark::kMillisecond)->Iterations(1);

// The renderer's start-up again on the running engine (effect translations already cached).
void BM_DeviceStartUp(benchmark::State& state) {
  Engine& e = Shared();
  if (!e.ok) return state.SkipWithError("the engine did not start");
  HWND window = e.hooks->GetWindow();
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  for (auto _ : state) {
    state.PauseTiming();
    e.renderer->Shutdown();
    state.ResumeTiming();
    if (FAILED(e.renderer->Initialize(window, 0, &settings)) || FAILED(e.renderer->Present()))
      return state.SkipWithError("start-up failed");
  }
}
BENCHMARK(BM_DeviceStartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LargestVariantCompile(benchmark::State& state) {
  Engine& e = Shared();
  if (!e.ok) return state.SkipWithError("the engine did not start");
  CEffect3DDesc desc;
  desc.lighting_model = 2;
  desc.normal_technique = 2;
  desc.ambient_diffuse_texture_type = 1;
  desc.specular_texture_type = 1;
  desc.normal_tex_type = 1;
  desc.height_texture_type = 1;
  desc.active_light_count = 1;
  desc.sm_estimate_sample_count = 4;
  desc.sm_overall_sample_count = 32;
  // Each iteration one tap fewer: a shader text not compiled before.
  for (auto _ : state) {
    if (FAILED(e.hooks->CompileEffect3D(desc))) return state.SkipWithError("the variant did not compile");
    --desc.sm_overall_sample_count;
  }
}
BENCHMARK(BM_LargestVariantCompile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same variant again (the D3DX layer reuses its translation).
void BM_VariantRecompile(benchmark::State& state) {
  Engine& e = Shared();
  if (!e.ok) return state.SkipWithError("the engine did not start");
  CEffect3DDesc desc;
  desc.lighting_model = 2;
  desc.active_light_count = 1;
  for (auto _ : state) {
    if (FAILED(e.hooks->CompileEffect3D(desc))) return state.SkipWithError("the variant did not compile");
  }
}
BENCHMARK(BM_VariantRecompile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
