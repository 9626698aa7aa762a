// What the lit scenarios expect, computed on the CPU as the shader library's Light does it: the
// view-space normal through the inverse transpose of world x view, L = -direction in view space
// for directional lights, point lights with attenuation and range, saturate, Phong with reflect,
// each pass quantised to bytes and added as the blend adds. Also the meshes the scenarios draw
// and the surface point under a pixel.
#pragma once

#include <cstdint>
#include <vector>

#include <IRenderer.h>
#include <d3dx9.h>

namespace lit_model {

struct Light {
  LightType type = LIGHT_TYPE_DIRECTIONAL;
  D3DXVECTOR3 position{0, 0, 0}, direction{0, 0, -1};
  float range = 1e30f;
  float attenuation[3] = {1, 0, 0};
  D3DXVECTOR3 diffuse{0, 0, 0}, specular{0, 0, 0};
};

struct Material {
  int32_t model = 1;
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  D3DXVECTOR3 diffuse{0.8f, 0.6f, 0.4f}, specular{0, 0, 0};
  float shininess = 1;
};

struct Camera {
  D3DXMATRIX view, projection;
};
Camera LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& at);

// One pass at a world point with a world normal: the ambient term when `ambient`, then one light.
D3DXVECTOR4 Pass(const Camera& camera, const D3DXMATRIX& world, const D3DXVECTOR3& point, const D3DXVECTOR3& normal,
                 const Material& material, const Light* light, bool ambient);
// Bytes 0xAARRGGBB as the back buffer stores a pass; Add sums two stored passes as the blend does.
uint32_t Quantise(const D3DXVECTOR4& colour);
uint32_t Add(uint32_t a, uint32_t b);
// The colour of `light` passes over one surface point: the first with the ambient term.
uint32_t Expected(const Camera& camera, const D3DXMATRIX& world, const D3DXVECTOR3& point, const D3DXVECTOR3& normal,
                  const Material& material, const std::vector<Light>& lights);

// The pixel holding a world point, and the world point of a plane under a pixel's centre.
void PixelOf(const Camera& camera, const D3DXVECTOR3& point, int& x, int& y);
D3DXVECTOR3 SurfaceUnder(const Camera& camera, int x, int y, const D3DXVECTOR3& planePoint,
                         const D3DXVECTOR3& planeNormal);

// A cube of side 1 around the origin: 6 faces (+z, -z, +x, -x, +y, -y) of two triangles, uv 0..1
// across each face, face normals, tangents along the face's first edge.
struct Cube {
  std::vector<float> positions, normals, tangents, binormals, uvs;
  static D3DXVECTOR3 Normal(int face);
  static D3DXVECTOR3 Centre(int face) { return Normal(face) * 0.5f; }
};
Cube MakeCube();
// A quad of side 2 in the z = 0 plane facing +z, uv (0, 0) at the top left.
Cube MakeQuad();

// Meshes of the four layouts from the arrays (0 positions, 1 textured, 2 normals, 3 tangent frame).
IRenderer::IMesh* MakeMesh(IRenderer* renderer, uint32_t layout, const Cube& data);

}  // namespace lit_model
