// Lit meshes: a lit cube under one directional, Phong or point light (lit_cube), several lights
// added pass by pass (lit_lights), and the mesh kinds, normal maps and alpha test (lit_kinds).
// Every expected colour is the CPU evaluation of the shader library's lighting (lit_model.h).
#include <cstring>
#include <sstream>
#include <string>

#include <kvr_d3d9_host.h>

#include "lit_model.h"
#include "lit_scene.h"
#include "scenario.h"

namespace {

using namespace lit_model;

const D3DXVECTOR3 kCornerEye(3, 2.5f, 4), kOtherEye(-3, 2.5f, 4);

Light CornerLight() {
  Light l;
  l.direction = D3DXVECTOR3(-1, -1.5f, -2);
  D3DXVec3Normalize(&l.direction, &l.direction);
  l.diffuse = D3DXVECTOR3(1, 0.9f, 0.7f);
  return l;
}

int Count(const std::string& trace, const std::string& line) {
  std::istringstream in(trace);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l == line;
  return n;
}

void LitCube(ScenarioContext& c) {
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  const Light light = CornerLight();
  {
    // One directional light from a corner; the camera shows three faces, then moves.
    const Material m;
    LitScene s(c, LookAt(kCornerEye, kOrigin));
    IRenderer::IStandardMaterial* material = s.MakeMaterial(m);
    s.Add(2, MakeCube(), material);
    s.AddLight(light);
    if (!c.RenderFrame(s.scene)) return;
    for (int face : {0, 2, 4}) s.ProbeFace(face, m, {light}, 2);
    s.ProbeClear();
    s.SetCamera(LookAt(kOtherEye, kOrigin));
    if (!c.RenderFrame(s.scene)) return;
    for (int face : {0, 3, 4}) s.ProbeFace(face, m, {light}, 2);
    s.ProbeClear();
    // A colour change shows on the next frame, without a rebuild.
    Material greener = m;
    greener.diffuse = D3DXVECTOR3(0.4f, 0.8f, 0.2f);
    material->SetDiffuse(&greener.diffuse.x);
    if (!c.RenderFrame(s.scene)) return;
    for (int face : {0, 3, 4}) s.ProbeFace(face, greener, {light}, 2);
    KvrDrawCallValues call = {};
    c.hooks->ReadDrawCall(s.scene, 2, 0, &call);
    c.Check(call.buildCount == 1, "one build for four frames");
  }
  {
    // Phong at five points of the front face.
    Material m;
    m.model = 2;
    m.specular = D3DXVECTOR3(1, 1, 1);
    m.shininess = 16;
    Light shiny = light;
    shiny.specular = D3DXVECTOR3(1, 1, 1);
    LitScene s(c, LookAt(kCornerEye, kOrigin));
    s.Add(2, MakeCube(), s.MakeMaterial(m));
    s.AddLight(shiny);
    if (!c.RenderFrame(s.scene)) return;
    for (const auto& d : {std::pair<float, float>{0, 0}, {0.3f, 0.3f}, {-0.3f, 0.3f}, {0.3f, -0.3f}, {-0.3f, -0.3f}})
      s.ProbePoint(D3DXVECTOR3(d.first, d.second, 0.5f), Cube::Normal(0), kIdentity, m, {shiny}, 3);
  }
  {
    // A point light in front of one cube; the other cube lies beyond its range.
    Material m;
    Light point;
    point.type = LIGHT_TYPE_POINT;
    point.position = D3DXVECTOR3(0, 0, 2);
    point.range = 2.5f;
    point.attenuation[0] = 1, point.attenuation[1] = 0.1f, point.attenuation[2] = 0.01f;
    point.diffuse = D3DXVECTOR3(1, 1, 1);
    const D3DXVECTOR3 far(-3, 0, 0);
    LitScene s(c, LookAt(D3DXVECTOR3(0, 1, 6), D3DXVECTOR3(-1.5f, 0, 0)));
    IRenderer::IStandardMaterial* material = s.MakeMaterial(m);
    s.Add(2, MakeCube(), material);
    s.Add(2, MakeCube(), material, far);
    s.AddLight(point);
    if (!c.RenderFrame(s.scene)) return;
    for (int face : {0, 4}) s.ProbeFace(face, m, {point}, 3);
    for (int face : {0, 2, 4}) s.ProbeFace(face, m, {point}, 3, far);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, far.x, far.y, far.z);
    c.Check(Expected(s.camera, world, Cube::Centre(0), Cube::Normal(0), m, {point}) == Quantise(D3DXVECTOR4(0.2f, 0.2f, 0.2f, 1)),
            "the face beyond the range has the ambient term only");
  }
}

void LitLights(ScenarioContext& c) {
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  Light red;
  red.diffuse = D3DXVECTOR3(1, 0, 0);
  Light first = CornerLight();
  first.diffuse = D3DXVECTOR3(0.5f, 0.3f, 0.2f);
  Light second;
  second.direction = D3DXVECTOR3(1, -1, -1);
  D3DXVec3Normalize(&second.direction, &second.direction);
  second.diffuse = D3DXVECTOR3(0.3f, 0.5f, 0.2f);
  Light third;
  third.type = LIGHT_TYPE_POINT;
  third.position = D3DXVECTOR3(2, 2, 2);
  third.diffuse = D3DXVECTOR3(0.4f, 0.4f, 0.6f);
  const Material m;
  {
    // A disabled light first, a shadow caster second (shadow maps are off): three passes.
    LitScene s(c, LookAt(kCornerEye, kOrigin));
    s.Add(2, MakeCube(), s.MakeMaterial(m));
    s.AddLight(red, false);
    s.AddLight(first);
    s.AddLight(second, true, true);
    s.AddLight(third);
    KvrD3D9EnableCallLog(TRUE);
    KvrD3D9ClearCallLog();
    if (!c.RenderFrame(s.scene)) return;
    const std::string trace = KvrD3D9GetCallLog();
    KvrD3D9EnableCallLog(FALSE);
    c.Check(Count(trace, "ID3DXEffect::BeginPass(2)") == 1, "the first-light list once");
    c.Check(Count(trace, "ID3DXEffect::BeginPass(3)") == 2, "the additional-light list twice");
    for (int face : {0, 2, 4}) s.ProbeFace(face, m, {first, second, third}, 3);
  }
  {
    // No enabled light: the ambient term, not the last light of the scene before.
    LitScene s(c, LookAt(kCornerEye, kOrigin));
    s.Add(2, MakeCube(), s.MakeMaterial(m));
    s.AddLight(red, false);
    if (!c.RenderFrame(s.scene)) return;
    for (int face : {0, 2, 4}) s.ProbeFace(face, m, {}, 2);
  }
}

void LitKinds(ScenarioContext& c) {
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  const Light light = CornerLight();
  const Material lambert;
  {
    // Positions only: the ambient colour whatever the lighting model.
    Material m;
    m.model = 2;
    m.ambient[0] = 0.3f, m.ambient[1] = 0.5f, m.ambient[2] = 0.7f;
    LitScene s(c, LookAt(kCornerEye, kOrigin));
    s.Add(0, MakeCube(), s.MakeMaterial(m));
    s.AddLight(light);
    if (!c.RenderFrame(s.scene)) return;
    for (int face : {0, 2, 4}) s.ProbeFace(face, m, {}, 1);
  }
  {
    // Textured: the ambient colour times each texel, at the quadrant centres.
    Material m;
    m.ambient[0] = 0.5f, m.ambient[1] = 0.75f, m.ambient[2] = 1.0f;
    const uint32_t texels[4] = {0xFFFF8040, 0xFF40FF80, 0xFF8040FF, 0xFFFFFFFF};
    LitScene s(c, LookAt(D3DXVECTOR3(0, 0, 4), kOrigin));
    IRenderer::IStandardMaterial* material = s.MakeMaterial(m);
    material->SetAmbientDiffuseTexture(s.Slot(texels));
    s.Add(1, MakeQuad(), material);
    if (!c.RenderFrame(s.scene)) return;
    const float at[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    for (int q = 0; q < 4; ++q) {
      int x, y;
      PixelOf(s.camera, D3DXVECTOR3(at[q][0], at[q][1], 0), x, y);
      const float t[3] = {((texels[q] >> 16) & 0xFF) / 255.0f, ((texels[q] >> 8) & 0xFF) / 255.0f,
                          (texels[q] & 0xFF) / 255.0f};
      c.Probe(x, y, Quantise(D3DXVECTOR4(m.ambient[0] * t[0], m.ambient[1] * t[1], m.ambient[2] * t[2], 1)), 2);
    }
  }
  {
    // A tangent frame with a flat normal map, and normal technique 1 without a normal texture:
    // both as the vertex normals.
    const uint32_t flat[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    for (bool withTexture : {true, false}) {
      LitScene s(c, LookAt(kCornerEye, kOrigin));
      IRenderer::IStandardMaterial* material = s.MakeMaterial(lambert);
      material->SetNormalTechnique(1);
      if (withTexture) material->SetNormalTexture(s.Slot(flat));
      s.Add(3, MakeCube(), material);
      s.AddLight(light);
      if (!c.RenderFrame(s.scene)) return;
      for (int face : {0, 2, 4}) s.ProbeFace(face, lambert, {light}, 2);
      KvrDrawCallValues call = {};
      c.Check(c.hooks->ReadDrawCall(s.scene, 2, 0, &call) == S_OK, "ReadDrawCall");
      c.Check(call.setupCount[2] == (withTexture ? 1u : 0u), "normal texture setups");
    }
  }
  {
    // Instance switches at a point of a quad off its edges and diagonal; the quad turns
    // counter-clockwise on the screen.
    Light front;
    front.diffuse = D3DXVECTOR3(1, 1, 1);
    LitScene s(c, LookAt(D3DXVECTOR3(0, 0, 4), kOrigin));
    IRenderer::IInstance* quad = s.Add(2, MakeQuad(), s.MakeMaterial(lambert));
    s.AddLight(front);
    const D3DXVECTOR3 inside(0.5f, 0.2f, 0);
    int x, y;
    PixelOf(s.camera, inside, x, y);
    const uint32_t lit = Expected(s.camera, kIdentity, inside, Cube::Normal(0), lambert, {front});
    const struct {
      bool wireframe;
      int32_t faceCull;
      uint32_t centre;
    } switches[] = {{false, 0, lit}, {true, 0, kClear}, {false, 2, kClear}, {false, 1, lit}};
    for (const auto& sw : switches) {
      quad->SetWireframe(sw.wireframe);
      quad->SetFaceCull(sw.faceCull);
      if (!c.RenderFrame(s.scene)) return;
      c.Probe(x, y, sw.centre, 2);
    }
  }
  {
    // Alpha test with a texture whose left half has alpha 0: the clear colour shows there.
    const uint32_t half[4] = {0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0xFFFFFFFF};
    LitScene s(c, LookAt(D3DXVECTOR3(0, 0, 4), kOrigin));
    IRenderer::IStandardMaterial* material = s.MakeMaterial(lambert);
    material->SetAmbientDiffuseTexture(s.Slot(half));
    material->SetAlphaTest(true);
    s.Add(2, MakeQuad(), material);
    Light front;
    front.diffuse = D3DXVECTOR3(1, 1, 1);
    s.AddLight(front);
    if (!c.RenderFrame(s.scene)) return;
    for (float y : {0.5f, -0.5f}) {
      int x0, y0, x1, y1;
      PixelOf(s.camera, D3DXVECTOR3(-0.5f, y, 0), x0, y0);
      PixelOf(s.camera, D3DXVECTOR3(0.5f, y, 0), x1, y1);
      c.Probe(x0, y0, kClear, 0);
      s.ProbePoint(D3DXVECTOR3(0.5f, y, 0), Cube::Normal(0), kIdentity, lambert, {front}, 2);
    }
  }
}

}  // namespace

KVR_SCENARIO("lit_cube", LitCube);
KVR_SCENARIO("lit_lights", LitLights);
KVR_SCENARIO("lit_kinds", LitKinds);
