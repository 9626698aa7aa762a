// The sky box: a cube of six solid-colour faces around the camera, seen along each axis. The
// centre shows the face looked at, the frame's edges and corners the faces the CPU's projection
// puts there, and the face behind the camera is never drawn.
#include "../renderer/scene/sky_cube.h"
#include "scenario.h"

namespace {

void Sky(ScenarioContext& context) {
  SkyCube cube;
  IRenderer::IScene* scene = nullptr;
  context.Check(cube.Build(context.renderer), "sky cube");
  context.Check(SUCCEEDED(context.renderer->CreateScene(&scene)), "CreateScene");
  if (context.misses) return;
  context.Hold(scene);
  context.Check(scene->SetSkyBox(cube.box) == S_OK, "SetSkyBox");
  const int W = ScenarioContext::kWidth, H = ScenarioContext::kHeight;
  const int probes[][2] = {{W / 2, H / 2}, {0, H / 2}, {W - 1, H / 2}, {W / 2, 0}, {W / 2, H - 1},
                           {0, 0},         {W - 1, 0}, {0, H - 1},     {W - 1, H - 1}};
  for (int face = 0; face < 6; ++face) {
    context.Check(SetSkyCamera(scene, face) == S_OK, "camera");
    if (!context.RenderFrame(scene)) return;
    D3DXMATRIX view, projection;
    SkyCameraMatrices(face, view, projection);
    context.Check(SkyFaceAt(view, projection, W / 2, H / 2, W, H) == face, "centre face");
    for (const auto& p : probes) {
      const int shown = SkyFaceAt(view, projection, p[0], p[1], W, H);
      if (shown >= 0) context.Probe(p[0], p[1], SkyCube::kColours[shown]);
    }
    // Five faces reach into the view; the one behind the camera (the opposite axis) is culled.
    context.Check(context.TraceCount("DrawPrimitive(4, 0, 2)") == 5,
                  std::string("draws looking ") + SkyCube::kNames[face]);
  }
}

}  // namespace

KVR_SCENARIO("sky", Sky);
