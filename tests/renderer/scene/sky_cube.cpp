/*
 * Builds and describes a test sky cube of six faces in the fixed order +X, -X, +Y, -Y, +Z, -Z,
 * each facing one axis with its own up vector. SkyFaceCorners gives the world-space triangles that
 * Build turns into a mesh, a 2x2 texture and a sky instance in the box. SkyCamera,
 * SkyCameraMatrices and SetSkyCamera place the same 90-degree camera at the origin, and SkyFaceAt
 * casts a ray through a pixel with those matrices to predict the face it shows.
 */
#include "sky_cube.h"

#include <cmath>
#include <vector>

namespace {

const D3DXVECTOR3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The ±Y faces take -Z and +Z as up, because an up parallel to the look axis would leave the view
// and the right vector undefined.
const D3DXVECTOR3 kUps[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

void SkyCamera(int face, D3DXVECTOR3& at, D3DXVECTOR3& up) {
  at = kAxes[face];
  up = kUps[face];
}

void SkyCameraMatrices(int face, D3DXMATRIX& view, D3DXMATRIX& projection) {
  const D3DXVECTOR3 eye(0, 0, 0);
  D3DXMatrixLookAtRH(&view, &eye, &kAxes[face], &kUps[face]);
  D3DXMatrixPerspectiveFovRH(&projection, 3.14159265f / 2, 4.0f / 3.0f, 0.1f, 10.0f);
}

HRESULT SetSkyCamera(IRenderer::IScene* scene, int face) {
  const D3DXVECTOR3& at = kAxes[face];
  const D3DXVECTOR3& up = kUps[face];
  HRESULT hr = scene->SetViewLookAt(0, 0, 0, at.x, at.y, at.z, up.x, up.y, up.z);
  // The projection is set only when the view was accepted; otherwise the first failure is
  // returned.
  return SUCCEEDED(hr) ? scene->SetPerspectiveFov(3.14159265f / 2, 4.0f / 3.0f, 0.1f, 10.0f) : hr;
}

void SkyFaceCorners(int face, D3DXVECTOR3 (&corners)[6]) {
  // Seen from the origin looking along the axis: right = look x up. Top left, top right, bottom
  // left, then bottom left, top right, bottom right: clockwise on the screen.
  const D3DXVECTOR3 n = kAxes[face], up = kUps[face], right = Cross(n, up);
  const float at[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
  // For -Z: n = (0,0,-1) and up = (0,1,0) give right = (1,0,0), so the top left corner is
  // (-1,1,-1).
  for (int i = 0; i < 6; ++i) corners[i] = n + right * at[i][0] + up * at[i][1];
}

bool SkyCube::Build(IRenderer* renderer, uint8_t alpha) {
  if (FAILED(renderer->CreateSimpleSkyBox(&box))) return false;
  for (int f = 0; f < 6; ++f) {
    D3DXVECTOR3 corners[6];
    SkyFaceCorners(f, corners);
    std::vector<float> positions, uvs;
    const float at[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 6; ++i) {
      positions.insert(positions.end(), {corners[i].x, corners[i].y, corners[i].z});
      uvs.insert(uvs.end(), {at[i][0], at[i][1]});
    }
    const uint32_t indices[6] = {0, 1, 2, 3, 4, 5};
    const uint32_t* streams[3] = {indices, indices, indices};
    const uint32_t counts[3] = {6, 6, 6};
    if (FAILED(renderer->CreateMeshTextured_1VB(streams, counts, 6, positions.data(), 0, uvs.data(), 2, &meshes[f])))
      return false;
    const uint32_t c = kColours[f];
    // Bytes R, G, B, A taken from the ARGB constant; the 16 bytes are four copies of that texel,
    // two rows of 8.
    const uint8_t texel[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), alpha};
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = texel[i % 4];
    const Texture2DDesc desc = {2, 2, 1, 5};
    const Texture2DLevelData level = {bytes, 8};
    if (FAILED(renderer->CreateTextures(1, &desc, &level, &textures[f]))) return false;
    if (FAILED(renderer->CreateSimpleSkyInstance(meshes[f], &faces[f]))) return false;
    if (FAILED(faces[f]->SetTexture(textures[f])) || FAILED(box->AddInstance(faces[f], &handles[f]))) return false;
  }
  return true;
}

void SkyCube::Release() {
  // Each face's handle goes before its instance, texture and mesh, and the box goes last; every
  // pointer is nulled, so the destructor's call after an explicit Release finds nothing left to
  // release.
  for (int f = 5; f >= 0; --f) {
    if (handles[f]) handles[f]->Release();
    handles[f] = nullptr;
    if (faces[f]) faces[f]->Release();
    if (textures[f]) textures[f]->Release();
    if (meshes[f]) meshes[f]->Release();
    faces[f] = nullptr, textures[f] = nullptr, meshes[f] = nullptr;
  }
  if (box) box->Release();
  box = nullptr;
}

int SkyFaceAt(const D3DXMATRIX& view, const D3DXMATRIX& projection, int x, int y, int width, int height) {
  // The view-space ray through the pixel centre, turned into world space.
  const float ndcX = (x + 0.5f) / width * 2 - 1, ndcY = 1 - (y + 0.5f) / height * 2;
  // Pixel 400 of 800 gives NDC 0.00125; dividing by the projection's x and y scales turns NDC into
  // the view-space direction at z = -1.
  const D3DXVECTOR3 ray(ndcX / projection._11, ndcY / projection._22, -1);
  D3DXMATRIX inverse;
  D3DXMatrixInverse(&inverse, nullptr, &view);
  D3DXVECTOR3 world;
  // Only the direction is needed, so the inverse view is applied without translation.
  D3DXVec3TransformNormal(&world, &ray, &inverse);
  const float c[3] = {std::fabs(world.x), std::fabs(world.y), std::fabs(world.z)};
  int axis = 0;
  for (int i = 1; i < 3; ++i)
    if (c[i] > c[axis]) axis = i;
  for (int i = 0; i < 3; ++i)
    if (i != axis && c[axis] - c[i] < 1e-3f * c[axis]) return -1;
  const float value = axis == 0 ? world.x : axis == 1 ? world.y : world.z;
  // The index follows kAxes: world (0.2, -0.1, -1) has largest |z| and negative z, giving 2 * 2 +
  // 1 = 5, the -Z face.
  return axis * 2 + (value < 0 ? 1 : 0);
}
