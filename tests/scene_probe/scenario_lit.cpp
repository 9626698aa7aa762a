// Lit meshes: a lit cube under one directional, Phong or point light (lit_cube), several lights
// added pass by pass (lit_lights), and the mesh kinds, normal maps and alpha test (lit_kinds).
// Every expected colour is the CPU evaluation of the shader library's lighting (lit_model.h).
#include <cstring>
#include <sstream>
#include <string>

#include <kvr_d3d9_host.h>

#include "lit_model.h"
#include "scenario.h"

namespace {

using namespace lit_model;

const D3DXMATRIX kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
const uint32_t kClear = 0xFF1A334D;  // SetClearColor(0.1, 0.2, 0.3)
const D3DXVECTOR3 kCornerEye(3, 2.5f, 4), kOtherEye(-3, 2.5f, 4), kOrigin(0, 0, 0);

// A scene of one scenario, its camera, and the objects it is made of.
struct LitScene {
  LitScene(ScenarioContext& c, const Camera& cam) : context(c), camera(cam) {
    c.Check(SUCCEEDED(c.renderer->CreateScene(&scene)), "CreateScene");
    c.Hold(scene);
    SetCamera(cam);
  }
  void SetCamera(const Camera& cam) {
    camera = cam;
    const D3DXMATRIX& v = cam.view;
    const float view[12] = {v._11, v._12, v._13, v._21, v._22, v._23, v._31, v._32, v._33, v._41, v._42, v._43};
    scene->SetViewMatrix(view);
    scene->SetPerspectiveFov(0.8f, 800.0f / 600.0f, 1, 100);
  }
  IRenderer::IStandardMaterial* MakeMaterial(const Material& m) {
    IRenderer::IStandardMaterial* out = nullptr;
    context.Check(SUCCEEDED(context.renderer->CreateStandardMaterial(&out)), "CreateStandardMaterial");
    context.Hold(out);
    out->SetLightingModel(m.model);
    out->SetAmbient(m.ambient);
    out->SetDiffuse(&m.diffuse.x);
    out->SetSpecular(&m.specular.x);
    out->SetShininess(m.shininess);
    return out;
  }
  IRenderer::IMaterialTexture* Slot(const uint32_t argb[4]) {
    uint8_t bytes[16];
    for (int i = 0; i < 4; ++i) {
      bytes[4 * i] = uint8_t(argb[i] >> 16), bytes[4 * i + 1] = uint8_t(argb[i] >> 8);
      bytes[4 * i + 2] = uint8_t(argb[i]), bytes[4 * i + 3] = uint8_t(argb[i] >> 24);
    }
    const Texture2DDesc desc = {2, 2, 1, 5};
    const Texture2DLevelData level = {bytes, 8};
    IRenderer::ITexture2D* texture = nullptr;
    context.Check(SUCCEEDED(context.renderer->CreateTextures(1, &desc, &level, &texture)), "CreateTextures");
    context.Hold(texture);
    IRenderer::IMaterialTexture* slot = nullptr;
    context.Check(SUCCEEDED(context.renderer->CreateMaterialTexture(&slot)), "CreateMaterialTexture");
    context.Hold(slot);
    slot->SetTexture(texture);
    return slot;
  }
  IRenderer::IInstance* Add(uint32_t layout, const Cube& data, IUnknown* material, const D3DXVECTOR3& at = kOrigin) {
    IRenderer::IMesh* mesh = context.Hold(MakeMesh(context.renderer, layout, data));
    IRenderer::IInstance* instance = nullptr;
    context.Check(mesh && SUCCEEDED(context.renderer->CreateInstance(mesh, &instance)), "CreateInstance");
    context.Hold(instance);
    instance->SetMaterial(material);
    const float world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, at.x, at.y, at.z};
    instance->SetTransform(world);
    IUnknown* handle = nullptr;
    context.Check(SUCCEEDED(scene->AddInstance(instance, &handle)), "AddInstance");
    context.Hold(handle);
    return instance;
  }
  IRenderer::ILightSource* AddLight(const Light& l, bool enabled = true, bool castShadow = false) {
    IRenderer::ILightSource* light = nullptr;
    context.Check(SUCCEEDED(context.renderer->CreateLightSource(&light)), "CreateLightSource");
    context.Hold(light);
    light->SetType(l.type);
    light->SetPosition(&l.position.x);
    light->SetDirection(&l.direction.x);
    light->SetRange(l.range);
    light->SetConstantAttenuation(l.attenuation[0]);
    light->SetLinearAttenuation(l.attenuation[1]);
    light->SetQuadraticAttenuation(l.attenuation[2]);
    light->SetDiffuse(&l.diffuse.x);
    light->SetSpecular(&l.specular.x);
    light->SetEnabled(enabled);
    light->SetCastShadow(castShadow);
    IUnknown* handle = nullptr;
    context.Check(SUCCEEDED(scene->AddLight(light, &handle)), "AddLight");
    context.Hold(handle);
    return light;
  }
  // Probes the centre of a cube face at `at` against the CPU value of `lights` on it.
  void ProbeFace(int face, const Material& m, const std::vector<Light>& lights, int tolerance,
                 const D3DXVECTOR3& at = kOrigin) {
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, at.x, at.y, at.z);
    ProbePoint(Cube::Centre(face), Cube::Normal(face), world, m, lights, tolerance);
  }
  void ProbePoint(const D3DXVECTOR3& modelPoint, const D3DXVECTOR3& normal, const D3DXMATRIX& world,
                  const Material& m, const std::vector<Light>& lights, int tolerance) {
    D3DXVECTOR3 worldPoint, worldNormal;
    D3DXVec3TransformCoord(&worldPoint, &modelPoint, &world);
    D3DXVec3TransformNormal(&worldNormal, &normal, &world);
    // A probe of a face turned away from the camera would test the face in front of it.
    D3DXMATRIX cameraToWorld;
    D3DXMatrixInverse(&cameraToWorld, nullptr, &camera.view);
    const D3DXVECTOR3 toEye = D3DXVECTOR3(cameraToWorld._41, cameraToWorld._42, cameraToWorld._43) - worldPoint;
    context.Check(D3DXVec3Dot(&toEye, &worldNormal) > 0, "a probe on a face the camera sees");
    int x, y;
    PixelOf(camera, worldPoint, x, y);
    // The surface point the pixel's centre sees, back in model space.
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &world);
    D3DXVECTOR3 seen = SurfaceUnder(camera, x, y, worldPoint, worldNormal), modelSeen;
    D3DXVec3TransformCoord(&modelSeen, &seen, &inverse);
    context.Probe(x, y, Expected(camera, world, modelSeen, normal, m, lights), tolerance);
  }
  void ProbeClear() {
    for (const auto& p : {std::pair<int, int>{2, 2}, {797, 2}, {2, 597}, {797, 597}})
      context.Probe(p.first, p.second, kClear, 0);
  }

  ScenarioContext& context;
  Camera camera;
  IRenderer::IScene* scene = nullptr;
};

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
