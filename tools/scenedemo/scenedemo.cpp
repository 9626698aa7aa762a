// scenedemo: the generated KSC scene (scene.zip in the working directory: two boxes and a light)
// flown through with a first-person camera, through the real engine core and its plugins.
// Left and Right turn, Up and Down move forward and back; each update steps by the GetTickCount
// time since the last one, so KVR_TICK_MS runs repeat exactly.
#include <windows.h>

#include <IEngine.h>
#include <IInputSystem.h>
#include <ISceneManagerFactory.h>

#include <cstdio>

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

// The start pose and rates, fixed so that scripted runs can aim: the eye at kStart looks down -z
// at kLookAt, the centre of the box "box_left" (a 2-unit cube at (-3, 0, -10)); "box_right" at
// (3, 0, -10) and the light's cube at (0, 4, -6) lie off the screen's middle row. The view is
// the camera's default: vertical field of view 0.785, aspect 4/3, on the 800 x 600 window.
constexpr float kStart[3] = {-3.0f, 0.0f, 0.0f};
constexpr float kLookAt[3] = {-3.0f, 0.0f, -10.0f};
constexpr float kYawRate = 0.5f;   // radians a second; positive turns right
constexpr float kMoveRate = 4.0f;  // units a second
constexpr float kClear[3] = {0.1f, 0.1f, 0.2f};
constexpr uint32_t kLeft = 203, kRight = 205, kUp = 200, kDown = 208;

IEngine* g_engine = nullptr;
ILogger* g_logger = nullptr;
IInputSystem* g_input = nullptr;
ISceneManager* g_scene = nullptr;
IFPCameraSceneNode* g_camera = nullptr;
DWORD g_lastTick = 0;

template <class Interface>
void SafeRelease(Interface*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

bool KeyDown(uint32_t key) {
  bool down = false;
  return g_input != nullptr && SUCCEEDED(g_input->IsKeyDown(key, &down)) && down;
}

void OnCreate() {
  g_engine->GetLogger(&g_logger);
  void* plugin = nullptr;
  g_engine->GetPlugin(&plugin, PLUGIN_KIND_INPUT, 0);
  g_input = static_cast<IInputSystem*>(plugin);
  if (g_input != nullptr) g_input->Acquire(1, 1, 0);
  plugin = nullptr;
  g_engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0);
  auto* factory = static_cast<ISceneManagerFactory*>(plugin);
  if (factory == nullptr || FAILED(factory->CreateScene("demo", &g_scene))) {
    g_logger->Write("scenedemo: no scenes plugin, nothing to show.", LOG_ERROR);
    g_engine->Quit();
    return;
  }
  if (FAILED(g_scene->LoadScene("scene.zip;scene.ksc", "scene.zip;meshes", "scene.zip;textures")))
    g_logger->Write("scenedemo: the scene did not load.", LOG_ERROR);
  g_scene->SetClearColor(kClear[0], kClear[1], kClear[2]);
  g_scene->CreateFPCamera("camera", &g_camera);
  const KVR_Scenes::Vector4 start(kStart[0], kStart[1], kStart[2], 1.0f);
  const KVR_Scenes::Vector4 target(kLookAt[0], kLookAt[1], kLookAt[2], 1.0f);
  g_camera->SetPosition(&start);
  g_camera->LookAt(&target);
  g_scene->SetActiveCamera(g_camera);
  g_lastTick = GetTickCount();
}

void OnUpdate() {
  if (g_scene == nullptr) return;
  if (g_input != nullptr) g_input->Update();
  const DWORD now = GetTickCount();
  const float dt = static_cast<float>(now - g_lastTick) / 1000.0f;
  g_lastTick = now;
  if (KeyDown(kLeft)) g_camera->Yaw(-kYawRate * dt);
  if (KeyDown(kRight)) g_camera->Yaw(kYawRate * dt);
  if (KeyDown(kUp)) g_camera->MoveBack(-kMoveRate * dt);
  if (KeyDown(kDown)) g_camera->MoveBack(kMoveRate * dt);
  g_scene->Update(dt);
}

void OnDraw() {
  if (g_scene != nullptr) g_scene->Render();
}

void OnDestroy() {
  SafeRelease(g_camera);
  SafeRelease(g_scene);
  if (g_input != nullptr) g_input->Unacquire();
  SafeRelease(g_input);
  SafeRelease(g_logger);
}

}  // namespace

int main() {
  if (FAILED(GetEngine(&g_engine))) {
    std::fprintf(stderr, "scenedemo: no engine\n");
    return 1;
  }
  g_engine->SetCallback(ENGINE_CALLBACK_CREATE, OnCreate);
  g_engine->SetCallback(ENGINE_CALLBACK_DESTROY, OnDestroy);
  g_engine->SetCallback(ENGINE_CALLBACK_UPDATE, OnUpdate);
  g_engine->SetCallback(ENGINE_CALLBACK_DRAW, OnDraw);
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  int status = 0;
  if (g_engine->Initialize(0, "KivarEngine scene demo", settings, 33, "scenedemo.log", 0) < 0)
    status = 1;
  else if (FAILED(g_engine->Run()))
    status = 1;
  g_engine->Release();
  return status;
}
