// Shadows through the real core (offscreen, 800x600), shadows switched on through the test
// interface and the device made again for each configuration:
// - Renderer2DShadowPass/<size>: the 2D shadow pass of RenderScene for 100 caster cubes (a 10 x 10
//   grid) under a directional light, the camera looking away so the lit lists draw nothing and
//   the clip setting off so the map is fitted to all casters. Peer HandWritten2DShadowPass/<size>:
//   the same casters drawn depth-only into a target of the same size with pass 0 of the same 3D
//   variant by a hand-written loop on the same Direct3D 9 and D3DX layers (targets, viewport,
//   clear, Begin and BeginPass once, per cube the world matrix, CommitChanges, SetStreamSource
//   and DrawPrimitive, the back buffer again).
// - RendererCubeShadowPass/<edge>/<place>: the cube pass for a point light among six casters,
//   the camera placed so that its view volume reaches a given set of faces; counter faces_drawn
//   from the call trace.
// - ReceivingFrame/<on>: a frame whose ground covers the screen and receives the shadow of one
//   cube under a directional light, with the switches on (1) and off (0).
// - CreateDevice/<on>: DestroyDevice and CreateDevice with the switches on (1) and off (0).
// Each frame is read back so the GL work is finished. On a shared machine run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true and compare the medians:
// SDL_VIDEODRIVER=offscreen build/bench/shadow_pass_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <d3dx9.h>

#include "bench_core.h"

namespace {

using namespace bench_core;

const float kDown[3] = {0, 0, -1}, kWhite[3] = {1, 1, 1};

// Objects of one benchmark's scene, released at the end.
struct Scene {
  explicit Scene(IRenderer* r) : renderer(r) {
    renderer->CreateScene(&scene);
    renderer->CreateStandardMaterial(&material);
    material->SetLightingModel(1);
    mesh = MakeCube(renderer);
  }
  ~Scene() {
    for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Release();
    material->Release();
    mesh->Release();
    scene->Release();
  }
  IRenderer::IInstance* Add(const D3DXMATRIX& w, bool castShadow, IUnknown* with = nullptr) {
    IRenderer::IInstance* instance = nullptr;
    renderer->CreateInstance(mesh, &instance);
    instance->SetMaterial(with ? with : material);
    instance->SetCulling(true);
    instance->SetCastShadow(castShadow);
    const float world[12] = {w._11, w._12, w._13, w._21, w._22, w._23, w._31, w._32, w._33, w._41, w._42, w._43};
    instance->SetTransform(world);
    IUnknown* handle = nullptr;
    scene->AddInstance(instance, &handle);
    held.push_back(instance);
    held.push_back(handle);
    return instance;
  }
  void AddLight(LightType type, const float position[3], const float direction[3]) {
    IRenderer::ILightSource* light = nullptr;
    renderer->CreateLightSource(&light);
    light->SetType(type);
    light->SetPosition(position);
    light->SetDirection(direction);
    light->SetDiffuse(kWhite);
    light->SetCastShadow(true);
    IUnknown* handle = nullptr;
    scene->AddLight(light, &handle);
    held.push_back(light);
    held.push_back(handle);
  }

  IRenderer* renderer;
  IRenderer::IScene* scene = nullptr;
  IRenderer::IStandardMaterial* material = nullptr;
  IRenderer::IMesh* mesh = nullptr;
  std::vector<IUnknown*> held;
};

// Caster i of the 10 x 10 grid in the z = 0 plane, 2 units apart.
D3DXMATRIX GridCube(int i) {
  D3DXMATRIX m;
  return *D3DXMatrixTranslation(&m, -9.0f + 2.0f * float(i % 10), -9.0f + 2.0f * float(i / 10), 0);
}

void Renderer2D(benchmark::State& state) {
  Core core;
  if (!core.Start("shadow pass bench", "shadow_pass_bench.log") ||
      !core.Recreate(true, false, uint16_t(state.range(0)), 256, false))
    return state.SkipWithError("no renderer");
  Scene s(core.renderer);
  s.scene->SetViewLookAt(0, 0, 50, 0, 0, 100, 0, 1, 0);  // away from every caster
  s.scene->SetPerspectiveFov(0.8f, 800.0f / 600.0f, 1, 100);
  for (int i = 0; i < 100; ++i) s.Add(GridCube(i), true);
  const float origin[3] = {0, 0, 0};
  s.AddLight(LIGHT_TYPE_DIRECTIONAL, origin, kDown);
  core.renderer->RenderScene(s.scene);  // builds the lists
  core.Finish();
  for (auto _ : state) {
    core.renderer->RenderScene(s.scene);
    core.Finish();
  }
}

void HandWritten2D(benchmark::State& state) {
  const UINT size = UINT(state.range(0));
  Core core;
  if (!core.Start("shadow pass bench", "shadow_pass_bench.log") || !core.Recreate(true, false, uint16_t(size), 256, false))
    return state.SkipWithError("no renderer");
  HandWrittenCube cube;
  if (!cube.Make(core)) return state.SkipWithError("no variant");
  IDirect3DDevice9* device = cube.device;
  ID3DXEffect* effect = cube.effect;
  IDirect3DTexture9 *colour = nullptr, *depth = nullptr;
  device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X1R5G5B5, D3DPOOL_DEFAULT, &colour, nullptr);
  device->CreateTexture(size, size, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT, &depth, nullptr);
  IDirect3DSurface9 *colourSurface = nullptr, *depthSurface = nullptr, *backDepth = nullptr;
  colour->GetSurfaceLevel(0, &colourSurface);
  depth->GetSurfaceLevel(0, &depthSurface);
  device->GetDepthStencilSurface(&backDepth);

  // The light's view down -z and the orthographic box around the grid's casters.
  D3DXMATRIX view, projection;
  const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, -1), up(0, 1, 0);
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  D3DXMatrixOrthoOffCenterRH(&projection, -9.5f, 9.5f, -9.5f, 9.5f, -0.5f, 0.5f);
  const D3DXHANDLE world = effect->GetParameterByName(nullptr, "world_matrix");
  std::vector<D3DXMATRIX> worlds(100);
  for (int i = 0; i < 100; ++i) worlds[i] = GridCube(i);
  const D3DVIEWPORT9 viewport = {0, 0, size, size, 0, 1};
  auto frame = [&] {
    effect->SetMatrix("view_matrix", &view);
    effect->SetMatrix("projection_matrix", &projection);
    device->SetRenderTarget(0, colourSurface);
    device->SetDepthStencilSurface(depthSurface);
    device->SetViewport(&viewport);
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // the instances' default
    device->SetVertexDeclaration(cube.declaration);
    effect->SetTechnique("SM_3_0");
    effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE);
    effect->BeginPass(0);
    for (const D3DXMATRIX& w : worlds) {
      effect->SetMatrix(world, &w);
      effect->CommitChanges();
      device->SetStreamSource(0, cube.buffer, 0, 32);
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, cube.triangles);
    }
    effect->EndPass();
    effect->End();
    device->SetRenderTarget(0, core.back);
    device->SetDepthStencilSurface(backDepth);
    core.Finish();
  };
  frame();
  for (auto _ : state) frame();
  for (IUnknown* u : std::initializer_list<IUnknown*>{colourSurface, depthSurface, backDepth, colour, depth}) u->Release();
}

// Where the camera looks from and to, and how far it sees, per view volume.
struct Place {
  float eye[3], at[3], zFar;
};
const Place kPlaces[] = {
    {{10, 2, 2}, {20, 2, 2}, 3},       // inside the +X face's pyramid, in the positive octant: 1 face
    {{6, 6, 6}, {30, 30, 30}, 20},     // out along the positive octant: +X, +Y and +Z
    {{0, 0, 1.5f}, {0, 0, -10}, 20},  // across all three planes through the light: every face
};

void RendererCube(benchmark::State& state) {
  Core core;
  if (!core.Start("shadow pass bench", "shadow_pass_bench.log") ||
      !core.Recreate(false, true, 512, uint16_t(state.range(0)), true))
    return state.SkipWithError("no renderer");
  Scene s(core.renderer);
  const Place& place = kPlaces[state.range(1)];
  s.scene->SetViewLookAt(place.eye[0], place.eye[1], place.eye[2], place.at[0], place.at[1], place.at[2], 0, 1, 0);
  s.scene->SetPerspectiveFov(0.8f, 800.0f / 600.0f, 1, place.zFar);
  const D3DXVECTOR3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const D3DXVECTOR3& axis : axes) {
    D3DXMATRIX m;
    s.Add(*D3DXMatrixTranslation(&m, 3 * axis.x, 3 * axis.y, 3 * axis.z), true);
  }
  const float origin[3] = {0, 0, 0};
  s.AddLight(LIGHT_TYPE_POINT, origin, kDown);
  core.renderer->RenderScene(s.scene);
  core.Finish();
  KvrD3D9EnableCallLog(TRUE);
  KvrD3D9ClearCallLog();
  core.renderer->RenderScene(s.scene);
  const std::string trace = KvrD3D9GetCallLog();
  KvrD3D9EnableCallLog(FALSE);
  core.Finish();
  int faces = 0;
  for (size_t at = 0; (at = trace.find("Clear(0, 3, 4294967295, 1, 0)", at)) != std::string::npos; ++at) ++faces;
  for (auto _ : state) {
    core.renderer->RenderScene(s.scene);
    core.Finish();
  }
  state.counters["faces_drawn"] = faces;
}

void ReceivingFrame(benchmark::State& state) {
  const bool on = state.range(0) != 0;
  Core core;
  if (!core.Start("shadow pass bench", "shadow_pass_bench.log") || !core.Recreate(on, on, 512, 256, true))
    return state.SkipWithError("no renderer");
  Scene s(core.renderer);
  s.scene->SetViewLookAt(0, 0, 50, 0, 0, 0, 0, 1, 0);
  s.scene->SetOrtho(80, 60, 1, 100);
  IRenderer::IStandardMaterial* ground = nullptr;
  core.renderer->CreateStandardMaterial(&ground);
  ground->SetLightingModel(1);
  ground->SetReceiveShadows(true);
  s.held.push_back(ground);
  D3DXMATRIX flat, caster;
  D3DXMatrixScaling(&flat, 90, 70, 1);
  flat._43 = -2;
  s.Add(flat, false, ground);
  s.Add(*D3DXMatrixScaling(&caster, 10, 10, 1), true);
  const float origin[3] = {0, 0, 0}, slanted[3] = {0.3f, 0.2f, -1};
  s.AddLight(LIGHT_TYPE_DIRECTIONAL, origin, slanted);
  core.renderer->RenderScene(s.scene);
  core.Finish();
  for (auto _ : state) {
    core.renderer->RenderScene(s.scene);
    core.Finish();
  }
}

void CreateDevice(benchmark::State& state) {
  const bool on = state.range(0) != 0;
  Core core;
  if (!core.Start("shadow pass bench", "shadow_pass_bench.log")) return state.SkipWithError("no renderer");
  for (auto _ : state)
    if (!core.Recreate(on, on, 4096, 2048, true)) return state.SkipWithError("no device");
}

void RegisterAll() {
  for (int size : {512, 1024, 2048, 4096})
    for (benchmark::internal::Benchmark* b : {benchmark::RegisterBenchmark("HandWritten2DShadowPass", HandWritten2D),
                                              benchmark::RegisterBenchmark("Renderer2DShadowPass", Renderer2D)})
      b->Arg(size)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
  for (int edge : {256, 1024})
    for (int place = 0; place < 3; ++place)
      benchmark::RegisterBenchmark("RendererCubeShadowPass", RendererCube)
          ->Args({edge, place})
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5)
          ->UseRealTime();
  for (int on : {0, 1}) {
    benchmark::RegisterBenchmark("ReceivingFrame", ReceivingFrame)->Arg(on)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("CreateDevice", CreateDevice)->Arg(on)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
