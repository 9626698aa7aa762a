// A particle instance that records what a 2D emitter or a scene emitter node asks of it, for
// their own logic.
#pragma once

#include <string>
#include <vector>

#include "GlowParticles.h"

namespace fx {

// Records what its emitter asks of it; it has particles while `particles` is set.
class FakeInstance : public GlowParticles::IGlowParticleEmitter {
 public:
  // One recorded call; any field the call has no use for is zero.
  struct Step {
    std::string call;
    float time, dt, x, y;
  };

  void ClearParticles() override { calls.push_back({"ClearParticles", 0, 0, 0, 0}); }
  // Both render entry points record as "RenderAll", so a test counts renders under one name.
  int Render(int, bool) override { return RenderAll(); }
  int RenderAll() override {
    calls.push_back({"RenderAll", 0, 0, 0, 0});
    // The call is recorded before the throw, so a failing render still shows in calls.
    if (throwOnRender) throw GlowParticles::CGlowException("render failed");
    return 0;
  }
  void Update(float time, float dt, float x, float y, float, bool) override {
    // Records the clock, step length and position; the last two arguments are ignored.
    calls.push_back({"Update", time, dt, x, y});
  }
  void UpdateInPlace(float, float) override {}
  void MoveParticles(float time, float dt) override { calls.push_back({"MoveParticles", time, dt, 0, 0}); }
  bool IsVolume() override { return volume; }
  const char* GetName() override { return nullptr; }
  void SetOrientation(const float[3][4]) override {}
  void SetTransform(const float rows[3][4]) override {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) transform[i][j] = rows[i][j];
  }
  void SetGlobalVelocity(float, float, float) override {}
  void GetGlobalVelocity(float*, float*, float*) override {}
  void SetColor(float r, float g, float b, float a) override { colour[0] = r, colour[1] = g, colour[2] = b, colour[3] = a; }
  void GetColor(float* r, float* g, float* b, float* a) override {
    *r = colour[0], *g = colour[1], *b = colour[2], *a = colour[3];
  }
  // The particles flag alone drives HasParticles and the count (1 or 0), so clearing it lets an
  // emitter go idle.
  bool HasParticles() override { return particles; }
  int GetParticleCount() override { return particles ? 1 : 0; }
  void AddCollider(GlowParticles::IGlowCollider*) override {}
  void SetOffset(float x, float y, float z) override { offset[0] = x, offset[1] = y, offset[2] = z; }
  void GetOffset(float* x, float* y, float* z) override { *x = offset[0], *y = offset[1], *z = offset[2]; }
  void SetScale(float value) override { scale = value; }
  float GetScale() override { return scale; }
  void SetEmitCallback(GlowParticles::GlowEmitCallback, void*) override {}
  void SetTag(int) override {}
  int GetTag() override { return 0; }
  float GetFactor() override { return 1; }
  bool IsInfinite() override { return false; }
  ~FakeInstance() override {
    // Reports its deletion through a flag the test owns, so a test can see when the emitter freed
    // it.
    if (deleted != nullptr) *deleted = true;
  }

  // The calls of one name, in order.
  std::vector<Step> Calls(const std::string& name) const {
    std::vector<Step> out;
    for (const Step& step : calls)
      if (step.call == name) out.push_back(step);
    return out;
  }

  // Tests clear this between phases to count only new calls.
  std::vector<Step> calls;
  bool particles = true;
  bool volume = false;
  float offset[3] = {0, 0, 0};
  float transform[3][4] = {};
  bool throwOnRender = false;
  // Red starts at 0.5, which lets a test check that a new alpha leaves the colour alone.
  float colour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
  float scale = 1;
  bool* deleted = nullptr;
};

}  // namespace fx
