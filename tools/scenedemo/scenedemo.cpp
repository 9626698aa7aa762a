// scenedemo: a 3D scene through the real engine core and its plugins, in one of four modes:
//   scenedemo            the generated KSC scene (scene.zip) flown through with a first-person camera
//   scenedemo sky        a sky box (sky.zip's textures) seen by a camera that turns on a circle
//   scenedemo spline     a box that follows a closed spline before a fixed camera
//   scenedemo particles  a volume particle effect (volume.glow) before a fixed camera
// Data files are read from the working directory. Each update steps by the GetTickCount time since
// the last one, so KVR_TICK_MS runs repeat exactly.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <ICommonPlugin.h>
#include <ICoreRenderer.h>

#include "command_line.h"
#include "demo_entry.h"
#include "demo_mode.h"

namespace {

constexpr char kUsage[] = "usage: scenedemo [sky|spline|particles]\n";

constexpr float kClear[3] = {0.1f, 0.1f, 0.2f};

const DemoMode* g_mode = &kWalkMode;
IEngine* g_engine = nullptr;
DemoScene g_demo = {};
DWORD g_lastTick = 0;

// The renderer clears the back buffer after each Present with the colour set by then; the first
// frame's was cleared when the device was made, before the demo chose its colour. One Present
// now clears it with that colour, so the first frame shows the scene on it.
void ClearWithTheDemoColour() {
  void* plugin = nullptr;
  if (FAILED(g_engine->GetPlugin(&plugin, PLUGIN_KIND_RENDERER, 0)) || plugin == nullptr) return;
  ICommonPlugin* renderer = static_cast<ICommonPlugin*>(plugin);
  ICoreRenderer* core = nullptr;
  if (SUCCEEDED(renderer->QueryInterface(IID_ICoreRenderer, reinterpret_cast<void**>(&core))) && core != nullptr) {
    core->Present();
    core->Release();
  }
  renderer->Release();
}

void OnCreate() {
  g_engine->GetLogger(&g_demo.logger);
  void* plugin = nullptr;
  g_engine->GetPlugin(&plugin, PLUGIN_KIND_INPUT, 0);
  g_demo.input = static_cast<IInputSystem*>(plugin);
  if (g_demo.input != nullptr) g_demo.input->Acquire(1, 1, 0);
  plugin = nullptr;
  g_engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0);
  g_demo.factory = static_cast<ISceneManagerFactory*>(plugin);
  if (g_demo.factory == nullptr || FAILED(g_demo.factory->CreateScene("demo", &g_demo.scene))) {
    g_demo.logger->Write("scenedemo: no scenes plugin, nothing to show.", LOG_ERROR);
    g_engine->Quit();
    return;
  }
  g_demo.scene->SetClearColor(kClear[0], kClear[1], kClear[2]);
  ClearWithTheDemoColour();
  if (!g_mode->create(g_demo)) g_engine->Quit();
  g_lastTick = GetTickCount();
}

void OnUpdate() {
  if (g_demo.scene == nullptr) return;
  if (g_demo.input != nullptr) g_demo.input->Update();
  const DWORD now = GetTickCount();
  const float dt = static_cast<float>(now - g_lastTick) / 1000.0f;
  g_lastTick = now;
  g_mode->update(g_demo, dt);
  g_demo.scene->Update(dt);
}

void OnDraw() {
  if (g_demo.scene != nullptr) g_demo.scene->Render();
}

void OnDestroy() {
  g_mode->destroy();
  SafeRelease(g_demo.scene);
  if (g_demo.input != nullptr) g_demo.input->Unacquire();
  SafeRelease(g_demo.input);
  SafeRelease(g_demo.logger);
}

}  // namespace

bool DemoCheck(DemoScene& demo, HRESULT result, const char* what) {
  if (SUCCEEDED(result)) return true;
  char line[160];
  std::snprintf(line, sizeof line, "scenedemo: %s failed (0x%08X).", what, static_cast<unsigned>(result));
  demo.logger->Write(line, LOG_ERROR);
  return false;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (kvr_tools::IsOption(argv[i])) return kvr_tools::OptionNotTaken("scenedemo", argv[i], kUsage);
  if (argc > 1) {
    g_mode = nullptr;
    for (const DemoMode* mode : {&kSkyMode, &kSplineMode, &kParticlesMode})
      if (std::strcmp(argv[1], mode->name) == 0) g_mode = mode;
    if (g_mode == nullptr || argc > 2) return kvr_tools::UsageError(kUsage);
  }
  return RunDemo("scenedemo", "KivarEngine scene demo", "scenedemo.log", {OnCreate, OnUpdate, OnDraw, OnDestroy},
                 &g_engine);
}
