// What the render path benchmarks share: the real core offscreen at 800x600 with the renderer
// plugin and its test interface, frames finished by reading the back buffer, and a cube mesh of
// 12 triangles with normals.
#pragma once

#include <cstdlib>
#include <vector>

#include <IEngine.h>
#include <IRenderer.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <kvr_d3d9_host.h>

#include "renderer_test_hooks.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace bench_core {

constexpr int kWidth = 800, kHeight = 600;

inline // 36 corners of a unit cube: position, normal, texture coordinates (32 bytes each).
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

struct Core {
  IEngine* engine = nullptr;
  IRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
  IDirect3DSurface9* back = nullptr;
  std::vector<uint32_t> readBack = std::vector<uint32_t>(kWidth * kHeight);

  bool Start(const char* name, const char* log) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    void* plugin = nullptr;
    const RenderSettings settings = {kWidth, kHeight, 32, 0, 0, 1};
    if (FAILED(GetEngine(&engine)) ||
        FAILED(engine->Initialize(0, name, settings, 33, log, 0)) ||
        FAILED(engine->GetPlugin(&plugin, 1, 0)))
      return false;
    static_cast<IUnknown*>(plugin)->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&renderer));
    static_cast<IUnknown*>(plugin)->Release();
    if (!renderer || FAILED(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks))))
      return false;
    return SUCCEEDED(hooks->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
  }
  // The device made again with the shadow switches and sizes given (angles 64x64, filter 1).
  bool Recreate(bool enable2D, bool enableCube, uint16_t size2D, uint16_t cubeEdge, bool clip2D) {
    if (back) back->Release();
    back = nullptr;
    const DisplayMode mode = {uint32_t(kWidth), uint32_t(kHeight), 0, 2};
    const HWND window = hooks->GetWindow();
    return SUCCEEDED(renderer->DestroyDevice()) &&
           SUCCEEDED(hooks->SetShadowMaps(enable2D, enableCube, size2D, size2D, cubeEdge, 64, 64)) &&
           SUCCEEDED(hooks->SetShadowSettings(clip2D, 1.0f)) &&
           SUCCEEDED(renderer->CreateDevice(window, 0, &mode, false, 2, 1, 0, true)) &&
           SUCCEEDED(hooks->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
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

inline IRenderer::IMesh* MakeCube(IRenderer* renderer) {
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

// The lit 3D variant (lighting model 1, one light) and the cube's buffer and declaration, as a
// hand-written loop on the layers draws them; unbound and released at the end.
struct HandWrittenCube {
  bool Make(Core& core) {
    device = core.hooks->GetDevice();
    CEffect3DDesc desc;
    desc.lighting_model = 1;
    desc.active_light_count = 1;
    HRESULT hr = E_FAIL;
    effect = core.hooks->GetEffect3D(desc, &hr);
    if (!effect) return false;
    mesh = MakeCube(core.renderer);
    uint32_t layout = 0;
    core.hooks->GetMeshBuffer(mesh, &buffer, &triangles, &layout);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                          {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    return SUCCEEDED(device->CreateVertexDeclaration(elements, &declaration));
  }
  ~HandWrittenCube() {
    if (!device) return;
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetVertexDeclaration(nullptr);
    if (declaration) declaration->Release();
    if (mesh) mesh->Release();
  }

  IDirect3DDevice9* device = nullptr;
  ID3DXEffect* effect = nullptr;  // the renderer's, not referenced
  IRenderer::IMesh* mesh = nullptr;
  IDirect3DVertexBuffer9* buffer = nullptr;  // the mesh's, not referenced
  uint32_t triangles = 0;
  IDirect3DVertexDeclaration9* declaration = nullptr;
};

}  // namespace bench_core
