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

#include <cstdlib>
#include <vector>

#include <IEngine.h>
#include <IRenderer.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <kvr_d3d9_host.h>

#include "renderer_test_hooks.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

constexpr int kWidth = 800, kHeight = 600;

// 36 corners of a unit cube: position, normal, texture coordinates (32 bytes each).
std::vector<float> CubeVertices() {
  std::vector<float> v;
  const float faces[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const auto& n : faces) {
    // Two in-plane axes of the face.
    const float u[3] = {n[1] + n[2] != 0 ? 1.0f : 0.0f, 0, n[0] != 0 ? 1.0f : 0.0f};
    const float w[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      for (int a = 0; a < 3; ++a) v.push_back(0.5f * (n[a] + c[0] * u[a] + c[1] * w[a]));
      v.insert(v.end(), {n[0], n[1], n[2], 0.5f + 0.5f * c[0], 0.5f + 0.5f * c[1]});
    }
  }
  return v;
}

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

struct Core {
  IEngine* engine = nullptr;
  IRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
  IDirect3DSurface9* back = nullptr;
  std::vector<uint32_t> readBack = std::vector<uint32_t>(kWidth * kHeight);

  bool Start() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    void* plugin = nullptr;
    const RenderSettings settings = {kWidth, kHeight, 32, 0, 0, 1};
    if (FAILED(GetEngine(&engine)) ||
        FAILED(engine->Initialize(0, "lit instances bench", settings, 33, "lit_instances_bench.log", 0)) ||
        FAILED(engine->GetPlugin(&plugin, 1, 0)))
      return false;
    static_cast<IUnknown*>(plugin)->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&renderer));
    static_cast<IUnknown*>(plugin)->Release();
    if (!renderer || FAILED(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks))))
      return false;
    return SUCCEEDED(hooks->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
  }
  void Finish() {
    KvrD3D9ReadSurface(back, readBack.data(), kWidth * 4);
    renderer->Present();
  }
  ~Core() {
    if (back) back->Release();
    if (hooks) hooks->Release();
    if (renderer) renderer->Release();
    if (engine) engine->Release();
  }
};

IRenderer::IMesh* MakeCube(IRenderer* renderer) {
  const std::vector<float> v = CubeVertices();
  std::vector<float> positions, normals, uvs;
  for (size_t i = 0; i < v.size(); i += 8) {
    positions.insert(positions.end(), v.begin() + i, v.begin() + i + 3);
    normals.insert(normals.end(), v.begin() + i + 3, v.begin() + i + 6);
    uvs.insert(uvs.end(), v.begin() + i + 6, v.begin() + i + 8);
  }
  std::vector<uint32_t> indices(36);
  for (uint32_t i = 0; i < 36; ++i) indices[i] = i;
  const uint32_t* streams[3] = {indices.data(), indices.data(), indices.data()};
  const uint32_t counts[3] = {36, 36, 36};
  IRenderer::IMesh* mesh = nullptr;
  renderer->CreateMeshTexNormal(streams, counts, 36, positions.data(), 0, normals.data(), 1, uvs.data(), 2, &mesh);
  return mesh;
}

const float kLightDirection[3] = {-0.4f, -0.6f, -0.7f}, kLightDiffuse[3] = {1, 0.9f, 0.7f};

void Renderer(benchmark::State& state, int materials) {
  const int count = int(state.range(0));
  Core core;
  if (!core.Start()) return state.SkipWithError("no renderer");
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
  if (!core.Start()) return state.SkipWithError("no renderer");
  IDirect3DDevice9* device = core.hooks->GetDevice();
  CEffect3DDesc desc;
  desc.lighting_model = 1;
  desc.active_light_count = 1;
  HRESULT hr = E_FAIL;
  ID3DXEffect* effect = core.hooks->GetEffect3D(desc, &hr);
  if (!effect) return state.SkipWithError("no variant");
  IRenderer::IMesh* mesh = MakeCube(core.renderer);
  IDirect3DVertexBuffer9* buffer = nullptr;
  uint32_t triangles = 0, layout = 0;
  core.hooks->GetMeshBuffer(mesh, &buffer, &triangles, &layout);
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  device->CreateVertexDeclaration(elements, &declaration);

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
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetVertexDeclaration(nullptr);
  declaration->Release();
  mesh->Release();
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
