// Renderer start-up on this machine's GL (from Initialize to the first presented frame, the
// fixed effects included) and the compile time of the largest 3D variant, offscreen; also that
// variant made and drawn once with every pass of every technique (the GL programs are linked at a
// pass's first draw), with Mesa's shader cache as it is and, in a second process of this program,
// with MESA_SHADER_CACHE_DISABLE=true.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <ICoreRenderer.h>
#include <IEngine.h>

#include <d3d9.h>
#include <d3dx9effect.h>

#include <cstdio>
#include <string>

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

CEffect3DDesc LargestVariant() {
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
  return desc;
}

// One triangle through every pass of every technique of the effect, inside the renderer's scene.
HRESULT DrawEveryPass(IDirect3DDevice9* device, ID3DXEffect* effect) {
  struct Vertex {
    float x, y, z;
  };
  static const Vertex triangle[3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}};
  static IDirect3DVertexDeclaration9* decl = nullptr;
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  if (!decl && FAILED(device->CreateVertexDeclaration(elements, &decl))) return E_FAIL;
  D3DXEFFECT_DESC desc;
  if (FAILED(effect->GetDesc(&desc))) return E_FAIL;
  for (UINT t = 0; t < desc.Techniques; ++t) {
    effect->SetTechnique(effect->GetTechnique(t));
    UINT passes = 0;
    if (FAILED(effect->Begin(&passes, 0))) continue;
    for (UINT p = 0; p < passes; ++p) {
      if (FAILED(effect->BeginPass(p))) continue;
      device->SetVertexDeclaration(decl);
      device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex));
      effect->EndPass();
    }
    effect->End();
  }
  return S_OK;
}

// The largest variant made through the renderer's cache and drawn once: each iteration one tap
// fewer, a variant not made before in this process.
void BM_LargestVariantFirstDraw(benchmark::State& state) {
  Engine& e = Shared();
  if (!e.ok) return state.SkipWithError("the engine did not start");
  CEffect3DDesc desc = LargestVariant();
  desc.sm_overall_sample_count = 28;  // variants the compile benchmark does not make
  for (auto _ : state) {
    HRESULT hr = E_FAIL;
    ID3DXEffect* effect = e.hooks->GetEffect3D(desc, &hr);
    if (!effect || FAILED(hr) || FAILED(DrawEveryPass(e.hooks->GetDevice(), effect)) || FAILED(e.renderer->Present()))
      return state.SkipWithError("the variant did not draw");
    --desc.sm_overall_sample_count;
  }
  const char* cache = std::getenv("MESA_SHADER_CACHE_DISABLE");
  state.SetLabel(cache && std::string(cache) == "true" ? "Mesa shader cache off" : "Mesa shader cache as it is");
}
BENCHMARK(BM_LargestVariantFirstDraw)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargestVariantCompile(benchmark::State& state) {
  Engine& e = Shared();
  if (!e.ok) return state.SkipWithError("the engine did not start");
  CEffect3DDesc desc = LargestVariant();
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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The first draws once more with Mesa's shader cache off, in a process of their own.
  if (!std::getenv("MESA_SHADER_CACHE_DISABLE")) {
    std::fflush(stdout);
    const std::string command = std::string("MESA_SHADER_CACHE_DISABLE=true '") + argv[0] +
                                "' --benchmark_filter=LargestVariantFirstDraw";
    if (std::system(command.c_str()) != 0) return 1;
  }
  return 0;
}

