/*
 * Computes on the CPU the colours the lit scenarios expect, plus the geometry they draw and the
 * mapping between world points and pixels. Pass lights one point in view space for one light,
 * Quantise rounds that pass to stored bytes, Add sums stored passes channel by channel with
 * saturation, and Expected chains them so only the first light carries the ambient term. PixelOf
 * and SurfaceUnder go between world space and the 800x600 viewport through the camera's matrices.
 * The FaceAxes table feeds both the mesh builders and Cube::Normal, so face indices mean the same
 * in meshes and probes.
 */
#include "lit_model.h"

#include <algorithm>
#include <cmath>

namespace lit_model {
namespace {

// Matches ScenarioContext::kWidth and kHeight, with depth 0..1; PixelOf and SurfaceUnder share it.
const D3DVIEWPORT9 kViewport = {0, 0, 800, 600, 0, 1};
const D3DXMATRIX kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

float Saturate(float v) { return std::min(1.0f, std::max(0.0f, v)); }

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &v);
  return n;
}

// Face f: normal, and the two in-plane axes (u to the right, v down in texture space).
void FaceAxes(int f, D3DXVECTOR3& n, D3DXVECTOR3& u, D3DXVECTOR3& v) {
  // Each row holds the normal, then u, then v, for faces +z, -z, +x, -x, +y, -y in that order.
  static const float kFaces[6][3][3] = {
      {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
      {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
  n = D3DXVECTOR3(kFaces[f][0][0], kFaces[f][0][1], kFaces[f][0][2]);
  u = D3DXVECTOR3(kFaces[f][1][0], kFaces[f][1][1], kFaces[f][1][2]);
  v = D3DXVECTOR3(kFaces[f][2][0], kFaces[f][2][1], kFaces[f][2][2]);
}

void AppendFace(Cube& c, const D3DXVECTOR3& centre, const D3DXVECTOR3& n, const D3DXVECTOR3& u,
                const D3DXVECTOR3& v, float half) {
  // Corners by uv: (0,0) top left, (1,0), (1,1), (0,1); counter-clockwise seen from outside.
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Two triangles that share the diagonal from corner 3 to corner 1.
  for (int k : {3, 2, 1, 3, 1, 0}) {
    // Maps uv 0..1 to -half..+half along each axis; for corner 0 with half 0.5 this gives centre -
    // 0.5u - 0.5v.
    const D3DXVECTOR3 p = centre + u * (2 * half * (corners[k][0] - 0.5f)) + v * (2 * half * (corners[k][1] - 0.5f));
    c.positions.insert(c.positions.end(), {p.x, p.y, p.z});
    c.normals.insert(c.normals.end(), {n.x, n.y, n.z});
    c.tangents.insert(c.tangents.end(), {u.x, u.y, u.z});
    // The binormal points towards decreasing v, that is, up the texture.
    const D3DXVECTOR3 b = -v;
    c.binormals.insert(c.binormals.end(), {b.x, b.y, b.z});
    c.uvs.insert(c.uvs.end(), {corners[k][0], corners[k][1]});
  }
}

}  // namespace

Camera LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
  Camera c;
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXMatrixLookAtRH(&c.view, &eye, &at, &up);
  // Must match the field of view, aspect and clip planes LitScene::SetCamera gives the renderer,
  // or probes land on the wrong pixels.
  D3DXMatrixPerspectiveFovRH(&c.projection, 0.8f, 800.0f / 600.0f, 1, 100);
  return c;
}

D3DXVECTOR4 Pass(const Camera& camera, const D3DXMATRIX& world, const D3DXVECTOR3& point, const D3DXVECTOR3& normal,
                 const Material& m, const Light* light, bool ambient) {
  D3DXVECTOR4 colour = ambient ? D3DXVECTOR4(m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3])
                               : D3DXVECTOR4(0, 0, 0, 0);
  // Model 0, or no light, yields only the ambient term, or zero when `ambient` is false.
  if (m.model < 1 || !light) return colour;
  D3DXMATRIX worldView, normalTransform;
  D3DXMatrixMultiply(&worldView, &world, &camera.view);
  // The inverse transpose keeps normals perpendicular under non-uniform scale, such as the
  // ground's scale of 6.
  D3DXMatrixInverse(&normalTransform, nullptr, &worldView);
  D3DXMatrixTranspose(&normalTransform, &normalTransform);
  D3DXVECTOR3 n, viewPos;
  D3DXVec3TransformNormal(&n, &normal, &normalTransform);
  n = Normalized(n);
  D3DXVec3TransformCoord(&viewPos, &point, &worldView);
  D3DXVECTOR3 L;
  float attenuation = 1;
  bool lit = true;
  if (light->type == LIGHT_TYPE_DIRECTIONAL) {
    // The light direction is already in world space, so only the view matrix applies.
    D3DXVec3TransformNormal(&L, &light->direction, &camera.view);
    L = -L;
  } else {
    D3DXVECTOR3 lightPos;
    D3DXVec3TransformCoord(&lightPos, &light->position, &camera.view);
    L = lightPos - viewPos;
    const float dsq = D3DXVec3Dot(&L, &L), d = std::sqrt(dsq);
    L = L * (1 / d);
    // Compares squared distances; the default range of 1e30 squares to infinity in float, so that
    // light is always in range.
    lit = dsq <= light->range * light->range;
    // A denominator that is zero, negative or not finite counts as unattenuated.
    const float denominator = light->attenuation[0] + light->attenuation[1] * d + light->attenuation[2] * dsq;
    // A fresh light's factors 0, 0, 0 give a denominator of 0, so attenuation stays 1; the cap
    // keeps a tiny positive denominator from giving infinity.
    if (denominator > 0 && std::isfinite(denominator)) attenuation = std::min(1 / denominator, 1e30f);
  }
  // A point out of range keeps just the ambient part.
  if (!lit) return colour;
  const D3DXVECTOR3 diffuse = light->diffuse * (Saturate(D3DXVec3Dot(&n, &L)) * attenuation);
  // Alpha stays the ambient alpha; lighting changes only RGB.
  colour.x += diffuse.x * m.diffuse.x, colour.y += diffuse.y * m.diffuse.y, colour.z += diffuse.z * m.diffuse.z;
  if (m.model == 2) {
    const D3DXVECTOR3 in = -L;
    // Reflects the incoming direction about n: in - 2(n·in)n.
    const D3DXVECTOR3 R = in - n * (2 * D3DXVec3Dot(&n, &in));
    // The eye sits at the view-space origin, so -viewPos points from the surface to the eye.
    const D3DXVECTOR3 viewDir = Normalized(-viewPos);
    const float s = std::pow(Saturate(D3DXVec3Dot(&R, &viewDir)), m.shininess) * attenuation;
    colour.x += s * light->specular.x * m.specular.x;
    colour.y += s * light->specular.y * m.specular.y;
    colour.z += s * light->specular.z * m.specular.z;
  }
  return colour;
}

uint32_t Quantise(const D3DXVECTOR4& c) {
  // For example, 0.2 * 255 = 51 rounds to 0x33, the byte in the clear scenario's 0xFF333333.
  auto byte = [](float v) { return uint32_t(std::lround(Saturate(v) * 255.0f)); };
  // Alpha is always 0xFF, whatever the colour's w.
  return 0xFF000000u | byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
}

uint32_t Add(uint32_t a, uint32_t b) {
  uint32_t out = 0xFF000000u;
  // Each channel saturates: 0xC0 + 0x80 = 0x140 becomes 0xFF, with no carry into the next channel.
  for (int shift = 0; shift < 24; shift += 8)
    out |= std::min(255u, ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) << shift;
  return out;
}

uint32_t Expected(const Camera& camera, const D3DXMATRIX& world, const D3DXVECTOR3& point, const D3DXVECTOR3& normal,
                  const Material& material, const std::vector<Light>& lights) {
  // With no lights this is the ambient-only pass, quantised.
  uint32_t colour = Quantise(Pass(camera, world, point, normal, material, lights.empty() ? nullptr : &lights[0], true));
  for (size_t i = 1; i < lights.size(); ++i)
    colour = Add(colour, Quantise(Pass(camera, world, point, normal, material, &lights[i], false)));
  return colour;
}

void PixelOf(const Camera& camera, const D3DXVECTOR3& point, int& x, int& y) {
  D3DXVECTOR3 screen;
  // The point is already in world space, so the world matrix is the identity; floor picks the
  // pixel that contains it.
  D3DXVec3Project(&screen, &point, &kViewport, &camera.projection, &camera.view, &kIdentity);
  x = int(std::floor(screen.x));
  y = int(std::floor(screen.y));
}

D3DXVECTOR3 SurfaceUnder(const Camera& camera, int x, int y, const D3DXVECTOR3& planePoint,
                         const D3DXVECTOR3& planeNormal) {
  // Casts a ray through the pixel centre from the near plane (depth 0) to the far plane (depth 1).
  const D3DXVECTOR3 nearPixel(x + 0.5f, y + 0.5f, 0), farPixel(x + 0.5f, y + 0.5f, 1);
  D3DXVECTOR3 a, b;
  D3DXVec3Unproject(&a, &nearPixel, &kViewport, &camera.projection, &camera.view, &kIdentity);
  D3DXVec3Unproject(&b, &farPixel, &kViewport, &camera.projection, &camera.view, &kIdentity);
  const D3DXVECTOR3 ray = b - a, toPlane = planePoint - a;
  // Ray-plane intersection: t is the fraction of the near-to-far segment at which the ray meets
  // the plane.
  const float t = D3DXVec3Dot(&toPlane, &planeNormal) / D3DXVec3Dot(&ray, &planeNormal);
  return a + ray * t;
}

D3DXVECTOR3 Cube::Normal(int face) {
  D3DXVECTOR3 n, u, v;
  FaceAxes(face, n, u, v);
  return n;
}

Cube MakeCube() {
  Cube c;
  for (int f = 0; f < 6; ++f) {
    D3DXVECTOR3 n, u, v;
    FaceAxes(f, n, u, v);
    // Each face sits half a unit out along its normal, the same point Cube::Centre gives.
    AppendFace(c, n * 0.5f, n, u, v, 0.5f);
  }
  return c;
}

Cube MakeQuad() {
  Cube c;
  D3DXVECTOR3 n, u, v;
  FaceAxes(0, n, u, v);
  // A half-size of 1 gives the side of 2.
  AppendFace(c, D3DXVECTOR3(0, 0, 0), n, u, v, 1.0f);
  return c;
}

IRenderer::IMesh* MakeMesh(IRenderer* renderer, uint32_t layout, const Cube& data) {
  // Three floats per corner; the mesh is unindexed, so every stream uses the identity index list.
  const uint32_t corners = uint32_t(data.positions.size() / 3);
  std::vector<uint32_t> indices(corners);
  for (uint32_t i = 0; i < corners; ++i) indices[i] = i;
  const uint32_t* streams[3] = {indices.data(), indices.data(), indices.data()};
  const uint32_t counts[3] = {corners, corners, corners};
  IRenderer::IMesh* mesh = nullptr;
  // Any layout above 2 builds the tangent-frame mesh.
  switch (layout) {
    case 0:
      renderer->CreateMeshPure(streams, counts, corners, data.positions.data(), 0, &mesh);
      break;
    case 1:
      renderer->CreateMeshTextured_1VB(streams, counts, corners, data.positions.data(), 0, data.uvs.data(), 2, &mesh);
      break;
    case 2:
      renderer->CreateMeshTexNormal(streams, counts, corners, data.positions.data(), 0, data.normals.data(), 1,
                                    data.uvs.data(), 2, &mesh);
      break;
    default:
      renderer->CreateMeshTexTBN(streams, counts, corners, data.positions.data(), 0, data.tangents.data(), 1,
                                 data.binormals.data(), 1, data.normals.data(), 1, data.uvs.data(), 2, &mesh);
      break;
  }
  return mesh;
}

}  // namespace lit_model
