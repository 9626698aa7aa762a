// A device made again under a scene: the scene's meshes and textures, made on the first device,
// come along to the new one, and the same scene draws the same pixels.
#include "lit_scene.h"

namespace {

using namespace lit_model;

void DeviceAgain(ScenarioContext& c) {
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  Light light;
  light.direction = D3DXVECTOR3(-1, -1.5f, -2);
  D3DXVec3Normalize(&light.direction, &light.direction);
  light.diffuse = D3DXVECTOR3(1, 0.9f, 0.7f);
  const Material m;
  LitScene s(c, LookAt(D3DXVECTOR3(3, 2.5f, 4), D3DXVECTOR3(0.5f, 0, 0)));
  IRenderer::IStandardMaterial* textured = s.MakeMaterial(m);
  const uint32_t texels[4] = {0xFFFF8040, 0xFF40FF80, 0xFF8040FF, 0xFFFFFFFF};
  textured->SetAmbientDiffuseTexture(s.Slot(texels));
  s.Add(2, MakeCube(), textured);
  s.Add(2, MakeCube(), s.MakeMaterial(m), D3DXVECTOR3(1.5f, 0, 0));
  s.AddLight(light);
  if (!c.RenderFrame(s.scene)) return;
  for (int face : {0, 2, 4}) s.ProbeFace(face, m, {light}, 2, D3DXVECTOR3(1.5f, 0, 0));
  const std::vector<uint32_t> before = c.Frame();

  const HWND window = c.hooks->GetWindow();
  const DisplayMode mode = {uint32_t(ScenarioContext::kWidth), uint32_t(ScenarioContext::kHeight), 0, 2};
  c.Check(SUCCEEDED(c.renderer->DestroyDevice()) &&
              SUCCEEDED(c.renderer->CreateDevice(window, 0, &mode, false, 2, 1, 0, true)),
          "device made again");
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  for (int frame = 0; frame < 2; ++frame) {
    if (!c.RenderFrame(s.scene)) return;
    c.ProbeFrame(before, 0, "the scene on the new device");
  }
}

}  // namespace

KVR_SCENARIO("device_again", DeviceAgain);
