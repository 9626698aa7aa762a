// A cube sky of six faces around the origin (edge 2), each a two-triangle textured mesh with a
// 2x2 texture of its own solid colour, wound clockwise as seen from inside, added to one sky
// box in face order +X, -X, +Y, -Y, +Z, -Z; and the CPU's answer to which face a pixel shows.
#pragma once

#include <cstdint>

#include <IRenderer.h>
#include <d3dx9.h>

struct SkyCube {
  static constexpr uint32_t kColours[6] = {0xFFFF0000, 0xFF00FFFF, 0xFF00FF00, 0xFFFF00FF, 0xFF0000FF, 0xFFFFFF00};
  static constexpr const char* kNames[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};

  // False when any object could not be made; what was made is released by the destructor.
  bool Build(IRenderer* renderer, uint8_t alpha = 0xFF);
  // Releases everything held (also done by the destructor).
  void Release();
  ~SkyCube() { Release(); }

  IRenderer::IMesh* meshes[6] = {};
  IRenderer::ITexture2D* textures[6] = {};
  IRenderer::ISimpleSkyInstance* faces[6] = {};
  IUnknown* handles[6] = {};
  IRenderer::ISimpleSkyBox* box = nullptr;
};

// The camera of the sky tests: at the origin looking along face `face`'s axis, 90 degrees
// vertically, aspect 4/3, near 0.1, far 10.
void SkyCamera(int face, D3DXVECTOR3& at, D3DXVECTOR3& up);
void SkyCameraMatrices(int face, D3DXMATRIX& view, D3DXMATRIX& projection);
// Sets that camera on a scene.
HRESULT SetSkyCamera(IRenderer::IScene* scene, int face);

// The face whose solid colour the centre of pixel (x, y) of a width x height frame shows, or -1
// when two faces are too close to call.
int SkyFaceAt(const D3DXMATRIX& view, const D3DXMATRIX& projection, int x, int y, int width, int height);

// The six corners (two triangles) of face f in world space, as the meshes hold them.
void SkyFaceCorners(int face, D3DXVECTOR3 (&corners)[6]);
