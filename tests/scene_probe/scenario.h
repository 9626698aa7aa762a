// What a scene probe scenario sees: the renderer on the real core, frames rendered and read
// back, probes compared and printed, objects released when the scenario ends. A scenario group
// is one file that registers its scenarios with KVR_SCENARIO at namespace scope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <IRenderer.h>

#include "renderer_test_hooks.h"

class ScenarioContext {
 public:
  static constexpr int kWidth = 800, kHeight = 600;

  IRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;

  // Holds a created object until the scenario ends (released in reverse order); null is kept out.
  template <typename T>
  T* Hold(T* object) {
    if (object) held_.push_back(object);
    return object;
  }
  // Presents the frame begun so far (the next one starts cleared with the clear colour), renders
  // the scene into the new frame and reads the back buffer. False (and a MISS line) on failure.
  bool RenderFrame(IRenderer::IScene* scene);
  // Reads the back buffer as it stands into the last frame. False (and a MISS line) on failure.
  bool ReadBack();
  // Lines of the device's call trace during the last RenderScene equal to `line`.
  int TraceCount(const std::string& line) const;
  // The last frame read back, 0xAARRGGBB.
  uint32_t Pixel(int x, int y) const { return frame_[size_t(y) * kWidth + x]; }
  // One probe of the last frame: prints "x y expected actual ok|MISS" (channels within tolerance).
  void Probe(int x, int y, uint32_t expected, int tolerance = 1);
  // The last frame read back, and a comparison of it with an earlier one: prints "<what>: n
  // pixels differ MISS" when channels of n > 0 pixels differ by more than the tolerance.
  const std::vector<uint32_t>& Frame() const { return frame_; }
  void ProbeFrame(const std::vector<uint32_t>& expected, int tolerance, const std::string& what);
  // A check without a pixel: prints "<what> MISS" when it fails, nothing otherwise.
  void Check(bool passed, const std::string& what);

  int misses = 0;
  void ReleaseHeld();

 private:
  std::vector<IUnknown*> held_;
  std::vector<uint32_t> frame_;
  std::string trace_;
};

using ScenarioRun = void (*)(ScenarioContext&);

struct ScenarioRegistration {
  ScenarioRegistration(const char* name, ScenarioRun run);
};

// KVR_SCENARIO("name", function): registers a scenario (the probe's CMake file reads the name).
#define KVR_SCENARIO_JOIN2(a, b) a##b
#define KVR_SCENARIO_JOIN(a, b) KVR_SCENARIO_JOIN2(a, b)
#define KVR_SCENARIO(name, run) static ScenarioRegistration KVR_SCENARIO_JOIN(kvr_scenario_, __LINE__)(name, run)
