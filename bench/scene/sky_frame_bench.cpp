// Sky frame: frames of a sky-only scene (six textured faces around the camera) at 800x600 through
// the real core on this machine's GL, drawn by IRenderer::RenderScene and by a hand-written loop
// on the same Direct3D 9 and D3DX layers (the sky box effect, the same vertex buffers and
// textures, one Begin/BeginPass/End per face), in the same run. Each frame is read back so the GL
// work is finished, then presented. Counter: fps. On a shared machine run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true and compare the medians.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <IEngine.h>
#include <IRenderer.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <kvr_d3d9_host.h>

#include "renderer_test_hooks.h"
#include "sky_cube.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The core with its renderer, a sky cube and a scene looking at -Z, for one benchmark.
struct SkySetup {
  IEngine* engine = nullptr;
  IRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
  IRenderer::IScene* scene = nullptr;
  IDirect3DSurface9* back = nullptr;
  SkyCube cube;
  std::vector<uint32_t> readBack = std::vector<uint32_t>(kWidth * kHeight);

  bool Start() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const RenderSettings settings = {kWidth, kHeight, 32, 0, 0, 1};
    void* plugin = nullptr;
    if (FAILED(GetEngine(&engine)) ||
        FAILED(engine->Initialize(0, "sky bench", settings, 33, "sky_frame_bench.log", 0)) ||
        FAILED(engine->GetPlugin(&plugin, 1, 0)))
      return false;
    static_cast<IUnknown*>(plugin)->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&renderer));
    static_cast<IUnknown*>(plugin)->Release();
    if (!renderer || FAILED(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks))))
      return false;
    if (!cube.Build(renderer) || FAILED(renderer->CreateScene(&scene))) return false;
    scene->SetSkyBox(cube.box);
    SetSkyCamera(scene, 5);
    return SUCCEEDED(hooks->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
  }
  void FinishFrame() {
    KvrD3D9ReadSurface(back, readBack.data(), kWidth * 4);
    renderer->Present();
  }
  ~SkySetup() {
    if (back) back->Release();
    if (scene) scene->Release();
    cube.Release();
    if (hooks) hooks->Release();
    if (renderer) renderer->Release();
    if (engine) engine->Release();
  }
};

void Report(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void RenderSceneSky(benchmark::State& state) {
  SkySetup setup;
  if (!setup.Start()) return state.SkipWithError("no renderer");
  for (auto _ : state) {
    setup.renderer->RenderScene(setup.scene);
    setup.FinishFrame();
  }
  Report(state);
}

void HandWrittenSky(benchmark::State& state) {
  SkySetup setup;
  if (!setup.Start()) return state.SkipWithError("no renderer");
  IDirect3DDevice9* device = setup.hooks->GetDevice();
  ID3DXEffect* effect = setup.hooks->GetFixedEffect(3);
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  if (FAILED(device->CreateVertexDeclaration(elements, &declaration))) return state.SkipWithError("no declaration");
  IDirect3DVertexBuffer9* buffers[6];
  IDirect3DTexture9* textures[6];
  for (int f = 0; f < 6; ++f) {
    uint32_t triangles = 0, layout = 0;
    setup.hooks->GetMeshBuffer(setup.cube.meshes[f], &buffers[f], &triangles, &layout);
    textures[f] = setup.hooks->GetD3DTexture(setup.cube.textures[f]);
  }
  D3DXMATRIX view, projection, world;
  SkyCameraMatrices(5, view, projection);
  D3DXMatrixIdentity(&world);
  D3DXHANDLE worldHandle = effect->GetParameterByName(nullptr, "world_matrix");
  D3DXHANDLE viewHandle = effect->GetParameterByName(nullptr, "view_matrix");
  D3DXHANDLE projectionHandle = effect->GetParameterByName(nullptr, "projection_matrix");
  D3DXHANDLE textureHandle = effect->GetParameterByName(nullptr, "ambient_diffuse_texture");
  for (auto _ : state) {
    effect->SetMatrix(projectionHandle, &projection);
    effect->SetMatrix(viewHandle, &view);
    for (int f = 0; f < 6; ++f) {
      effect->SetMatrix(worldHandle, &world);
      device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      effect->SetTexture(textureHandle, textures[f]);
      effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE);
      effect->BeginPass(0);
      device->SetVertexDeclaration(declaration);
      device->SetStreamSource(0, buffers[f], 0, 20);
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
      effect->EndPass();
      effect->End();
    }
    setup.FinishFrame();
  }
  Report(state);
  declaration->Release();
}

}  // namespace

BENCHMARK(RenderSceneSky)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(HandWrittenSky)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
