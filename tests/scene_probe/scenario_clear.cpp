// The clear colour: channels clamped to 0..1 (NaN as 0), rounded to bytes, alpha 255, filling a
// frame whose scene draws nothing.
#include <cmath>

#include "scenario.h"

namespace {

void Clear(ScenarioContext& context) {
  IRenderer::IScene* scene = nullptr;
  context.Check(SUCCEEDED(context.renderer->CreateScene(&scene)), "CreateScene");
  context.Hold(scene);
  const struct {
    float r, g, b;
    uint32_t expected;
  } colours[] = {{0.2f, 0.2f, 0.2f, 0xFF333333}, {1.5f, 0.5f, -1.0f, 0xFFFF8000}, {NAN, 1.0f, NAN, 0xFF00FF00}};
  const int probes[][2] = {{0, 0}, {799, 0}, {400, 300}, {0, 599}, {799, 599}};
  for (const auto& colour : colours) {
    context.Check(context.renderer->SetClearColor(colour.r, colour.g, colour.b) == S_OK, "SetClearColor");
    // The colour clears the frame after the next Present.
    if (!context.RenderFrame(scene)) return;
    for (const auto& p : probes) context.Probe(p[0], p[1], colour.expected, 0);
  }
}

}  // namespace

KVR_SCENARIO("clear", Clear);
