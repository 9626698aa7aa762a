// Lit instances at 60 frames a second: N cubes of 12 triangles, about 10 pixels across, one
// directional light, drawn by RenderScene through the real core (offscreen, 800x600), against a
// hand-written loop on the same Direct3D 9 and D3DX layers with the same 3D variant: one Begin
// and BeginPass, then per cube the world matrix, the normal transform, CommitChanges,
// SetStreamSource and DrawPrimitive. Each frame is read back so the GL work is finished.
// RendererLitCubesTwoMaterials alternates two variants (a Begin and End per draw call).
//
// Counter cubes_at_60fps: N scaled to a 16.7 ms frame from the wall time. On a shared machine
// run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true and compare
// the medians: SDL_VIDEODRIVER=offscreen build/bench/lit_instances_bench
#include <benchmark/benchmark.h>

#include <d3dx9.h>

#include "bench_core.h"

namespace {

using namespace bench_core;

// Cube i's place: a grid over the 80 x 60 units the orthographic camera shows (10 pixels a unit).
D3DXMATRIX CubeWorld(int i, int count) {
  int columns = 1;
  while (columns * columns * 3 < count * 4) ++columns;
  const int rows = (count + columns - 1) / columns;
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, -39.0f + 78.0f * float(i % columns) / float(columns),
                        -29.0f + 58.0f * float(i / columns) / float(rows > 1 ? rows : 1), 0);
  return m;
}

const float kLightDirection[3] = {-0.4f, -0.6f, -0.7f}, kLightDiffuse[3] = {1, 0.9f, 0.7f};

void Renderer(benchmark::State& state, int materials) {
  const int count = int(state.range(0));
  Core core;
  if (!core.Start("lit instances bench", "lit_instances_bench.log")) return state.SkipWithError("no renderer");
  IRenderer* r = core.renderer;
  IRenderer::IScene* scene = nullptr;
  r->CreateScene(&scene);
  scene->SetViewLookAt(0, 0, 50, 0, 0, 0, 0, 1, 0);
  scene->SetOrtho(80, 60, 1, 100);
  IRenderer::IMesh* mesh = MakeCube(r);
  std::vector<IRenderer::IStandardMaterial*> material(materials);
  for (int m = 0; m < materials; ++m) {
    r->CreateStandardMaterial(&material[m]);
    material[m]->SetLightingModel(1 + m);
  }
  IRenderer::ILightSource* light = nullptr;
  r->CreateLightSource(&light);
  light->SetType(LIGHT_TYPE_DIRECTIONAL);
  light->SetDirection(kLightDirection);
  light->SetDiffuse(kLightDiffuse);
  std::vector<IUnknown*> handles(count + 1, nullptr);
  scene->AddLight(light, &handles[count]);
  std::vector<IRenderer::IInstance*> instances(count);
  for (int i = 0; i < count; ++i) {
    r->CreateInstance(mesh, &instances[i]);
    instances[i]->SetMaterial(material[i % materials]);
    instances[i]->SetCulling(true);
    const D3DXMATRIX w = CubeWorld(i, count);
    const float world[12] = {w._11, w._12, w._13, w._21, w._22, w._23, w._31, w._32, w._33, w._41, w._42, w._43};
    instances[i]->SetTransform(world);
    scene->AddInstance(instances[i], &handles[i]);
  }
  r->RenderScene(scene);  // builds the lists
  core.Finish();
  for (auto _ : state) {
    r->RenderScene(scene);
    core.Finish();
  }
  state.counters["cubes_at_60fps"] =
      benchmark::Counter(double(count) * double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
  for (IUnknown* h : handles) h->Release();
  for (IRenderer::IInstance* i : instances) i->Release();
  for (IRenderer::IStandardMaterial* m : material) m->Release();
  light->Release();
  mesh->Release();
  scene->Release();
}

void HandWritten(benchmark::State& state) {
  const int count = int(state.range(0));
  Core core;
  if (!core.Start("lit instances bench", "lit_instances_bench.log")) return state.SkipWithError("no renderer");
  HandWrittenCube cube;
  if (!cube.Make(core)) return state.SkipWithError("no variant");
  IDirect3DDevice9* device = cube.device;
  ID3DXEffect* effect = cube.effect;
  IDirect3DVertexBuffer9* buffer = cube.buffer;
  const uint32_t triangles = cube.triangles;
  IDirect3DVertexDeclaration9* declaration = cube.declaration;

  // The camera, the light and the material, as the render path sets them.
  D3DXMATRIX view, projection;
  const D3DXVECTOR3 eye(0, 0, 50), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtRH(&view, &eye, &at, &up);
  D3DXMatrixOrthoRH(&projection, 80, 60, 1, 100);
  D3DXVECTOR3 direction(kLightDirection[0], kLightDirection[1], kLightDirection[2]), viewDirection;
  D3DXVec3Normalize(&direction, &direction);
  D3DXVec3TransformNormal(&viewDirection, &direction, &view);
  const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
  const D3DXVECTOR4 ambient(1, 1, 1, 1);
  effect->SetMatrix("view_matrix", &view);
  effect->SetMatrix("projection_matrix", &projection);
  effect->SetInt("light_type[0]", LIGHT_TYPE_DIRECTIONAL);
  effect->SetFloatArray("light_dir[0]", &viewDirection.x, 3);
  effect->SetFloat("light_ranges[0]", 1e30f);
  effect->SetFloat("light_constant_attenuation_factors[0]", 0);
  effect->SetFloatArray("light_diffuse[0]", kLightDiffuse, 3);
  effect->SetFloatArray("light_specular[0]", zero, 3);
  effect->SetBool("cast_shadow[0]", FALSE);
  effect->SetVector("mat_ambient", &ambient);
  effect->SetFloatArray("mat_diffuse", one, 3);
  effect->SetFloatArray("mat_specular", one, 3);
  effect->SetFloat("mat_shininess", 1);
  const D3DXHANDLE world = effect->GetParameterByName(nullptr, "world_matrix");
  const D3DXHANDLE normal = effect->GetParameterByName(nullptr, "normal_transform");
  std::vector<D3DXMATRIX> worlds(count);
  for (int i = 0; i < count; ++i) worlds[i] = CubeWorld(i, count);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  auto frame = [&] {
    device->SetVertexDeclaration(declaration);
    effect->SetTechnique("SM_3_0");
    effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE);
    effect->BeginPass(2);
    for (int i = 0; i < count; ++i) {
      D3DXMATRIX worldView, transform;
      effect->SetMatrix(world, &worlds[i]);
      D3DXMatrixMultiply(&worldView, &worlds[i], &view);
      D3DXMatrixInverse(&transform, nullptr, &worldView);
      D3DXMatrixTranspose(&transform, &transform);
      effect->SetMatrix(normal, &transform);
      effect->CommitChanges();
      device->SetStreamSource(0, buffer, 0, 32);
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    }
    effect->EndPass();
    effect->End();
    core.Finish();
  };
  frame();
  for (auto _ : state) frame();
  state.counters["cubes_at_60fps"] =
      benchmark::Counter(double(count) * double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void RegisterAll() {
  for (int count : {1000, 2000}) {
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark("HandWrittenLitCubes", HandWritten),
          benchmark::RegisterBenchmark("RendererLitCubes", Renderer, 1),
          benchmark::RegisterBenchmark("RendererLitCubesTwoMaterials", Renderer, 2)})
      b->Arg(count)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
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
