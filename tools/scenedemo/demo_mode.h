// What a mode of the scene demo is given (the engine's logger and input, the scenes plugin's
// factory and the demo's scene manager, whose clear colour is set) and what it provides: its
// nodes built once, its work before each scene update, its teardown. Time is the GetTickCount
// time since the last update in seconds; the first update steps 0.
#pragma once

#include <IInputSystem.h>
#include <ILogger.h>
#include <ISceneManagerFactory.h>

struct DemoScene {
  ILogger* logger;
  IInputSystem* input;  // null without an input plugin
  ISceneManagerFactory* factory;
  ISceneManager* scene;
};

struct DemoMode {
  const char* name;  // the demo's first argument; the walk mode has none
  bool (*create)(DemoScene& demo);  // false ends the demo
  void (*update)(DemoScene& demo, float dt);
  void (*destroy)();
};

extern const DemoMode kWalkMode, kSkyMode, kSplineMode, kParticlesMode;

// Writes an error line and gives false when a call failed.
bool DemoCheck(DemoScene& demo, HRESULT result, const char* what);

template <class Interface>
void SafeRelease(Interface*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}
