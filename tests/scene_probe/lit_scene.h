// A scene of a lit scenario: its camera and the materials, instances and lights it is made of,
// held by the scenario, and probes of surface points against the CPU lighting (lit_model.h).
#pragma once

#include <utility>

#include "lit_model.h"
#include "scenario.h"

namespace lit_model {

inline const D3DXMATRIX kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
inline const uint32_t kClear = 0xFF1A334D;  // SetClearColor(0.1, 0.2, 0.3)
inline const D3DXVECTOR3 kOrigin(0, 0, 0);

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
    D3DXMATRIX world;
    return Add(layout, data, material, *D3DXMatrixTranslation(&world, at.x, at.y, at.z));
  }
  IRenderer::IInstance* Add(uint32_t layout, const Cube& data, IUnknown* material, const D3DXMATRIX& w) {
    IRenderer::IMesh* mesh = context.Hold(MakeMesh(context.renderer, layout, data));
    IRenderer::IInstance* instance = nullptr;
    context.Check(mesh && SUCCEEDED(context.renderer->CreateInstance(mesh, &instance)), "CreateInstance");
    context.Hold(instance);
    instance->SetMaterial(material);
    const float world[12] = {w._11, w._12, w._13, w._21, w._22, w._23, w._31, w._32, w._33, w._41, w._42, w._43};
    instance->SetTransform(world);
    IUnknown* handle = nullptr;
    context.Check(SUCCEEDED(scene->AddInstance(instance, &handle)), "AddInstance");
    context.Hold(handle);
    return instance;
  }
  IRenderer::ILightSource* AddLight(const Light& l, bool enabled = true, bool castShadow = false) {
    IUnknown* handle = nullptr;
    IRenderer::ILightSource* light = context.Hold(AddLightUnheld(l, &handle));
    context.Hold(handle);
    light->SetEnabled(enabled);
    light->SetCastShadow(castShadow);
    return light;
  }
  // A light with `l`'s settings in the scene; the caller releases the light and its handle.
  IRenderer::ILightSource* AddLightUnheld(const Light& l, IUnknown** handle) {
    IRenderer::ILightSource* light = nullptr;
    context.Check(SUCCEEDED(context.renderer->CreateLightSource(&light)), "CreateLightSource");
    if (!light) return nullptr;
    light->SetType(l.type);
    light->SetPosition(&l.position.x);
    light->SetDirection(&l.direction.x);
    light->SetRange(l.range);
    light->SetConstantAttenuation(l.attenuation[0]);
    light->SetLinearAttenuation(l.attenuation[1]);
    light->SetQuadraticAttenuation(l.attenuation[2]);
    light->SetDiffuse(&l.diffuse.x);
    light->SetSpecular(&l.specular.x);
    context.Check(SUCCEEDED(scene->AddLight(light, handle)), "AddLight");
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

}  // namespace lit_model
