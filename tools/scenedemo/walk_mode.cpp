// The walk mode: the generated KSC scene (scene.zip: two boxes and a light) flown through with a
// first-person camera.
#include "walk_mode.h"

#include "demo_mode.h"

namespace {

using namespace walk_demo;

IFPCameraSceneNode* g_camera = nullptr;

// False when there is no input plugin or the query fails, so without input the camera stays put.
bool KeyDown(DemoScene& demo, uint32_t key) {
  bool down = false;
  return demo.input != nullptr && SUCCEEDED(demo.input->IsKeyDown(key, &down)) && down;
}

bool Create(DemoScene& demo) {
  // A scene that does not load is only logged; the camera is still made and the demo runs on.
  if (FAILED(demo.scene->LoadScene("scene.zip;scene.ksc", "scene.zip;meshes", "scene.zip;textures")))
    demo.logger->Write("scenedemo: the scene did not load.", LOG_ERROR);
  if (!DemoCheck(demo, demo.scene->CreateFPCamera("camera", &g_camera), "CreateFPCamera")) return false;
  const KVR_Scenes::Vector4 start(kStart[0], kStart[1], kStart[2], 1.0f);
  const KVR_Scenes::Vector4 target(kLookAt[0], kLookAt[1], kLookAt[2], 1.0f);
  g_camera->SetPosition(&start);
  g_camera->LookAt(&target);
  demo.scene->SetActiveCamera(g_camera);
  return true;
}

void Update(DemoScene& demo, float dt) {
  if (g_camera == nullptr) return;
  // Each step scales by dt: a key held over a 0.25 s step turns 0.125 rad or moves 1 unit, and a
  // negative MoveBack moves forward.
  if (KeyDown(demo, kLeft)) g_camera->Yaw(-kYawRate * dt);
  if (KeyDown(demo, kRight)) g_camera->Yaw(kYawRate * dt);
  if (KeyDown(demo, kUp)) g_camera->MoveBack(-kMoveRate * dt);
  if (KeyDown(demo, kDown)) g_camera->MoveBack(kMoveRate * dt);
}

void Destroy() { SafeRelease(g_camera); }

}  // namespace

// The empty name is never compared: main keeps this mode when given no argument.
const DemoMode kWalkMode = {"", Create, Update, Destroy};
