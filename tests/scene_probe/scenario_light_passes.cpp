// The light passes around the lights themselves: a light released from inside a frame (by a
// logger called on a draw failure), a light of another type lit as a point light at its own
// position whatever the scene before it left behind, a new light with its zero attenuation
// factors lit as an unattenuated one, and point lights whose range reaches nothing drawn (no
// pass) or part of the screen (a scissored pass), which change no pixel.
#include <functional>
#include <string>
#include <utility>

#include <kvr_d3d9_host.h>

#include "../renderer/capture_logger.h"
#include "lit_scene.h"

namespace {

using namespace lit_model;

// A logger that runs a step once, at the first entry after the step is given.
struct SteppingLogger : CaptureLogger {
  HRESULT BeginEntry(const char* text, int32_t level) override {
    if (step) std::exchange(step, nullptr)();
    return CaptureLogger::BeginEntry(text, level);
  }
  std::function<void()> step;
};

// The renderer keeps its logger until it goes, after the scenario.
SteppingLogger& Log() {
  static SteppingLogger log;
  return log;
}

Light Directional(const D3DXVECTOR3& direction, const D3DXVECTOR3& diffuse) {
  Light l;
  D3DXVec3Normalize(&l.direction, &direction);
  l.diffuse = diffuse;
  return l;
}

Light Point(const D3DXVECTOR3& position, const D3DXVECTOR3& diffuse, float range = 1e30f) {
  Light l;
  l.type = LIGHT_TYPE_POINT;
  l.position = position;
  l.diffuse = diffuse;
  l.range = range;
  return l;
}

// A ground quad of side 12 in the y = 0 plane, facing up.
const D3DXMATRIX kGround(6, 0, 0, 0, 0, 0, -6, 0, 0, 1, 0, 0, 0, 0, 0, 1);

// The ground's model point under world (x, 0, z).
D3DXVECTOR3 OnGround(float x, float z) { return D3DXVECTOR3(x / 6, -z / 6, 0); }

void ProbeGround(LitScene& s, const Material& m, const std::vector<Light>& lights) {
  for (float x : {-3.0f, -1.5f, 0.0f, 1.5f, 3.0f})
    for (float z : {-2.0f, 0.0f, 2.0f}) s.ProbePoint(OnGround(x, z), D3DXVECTOR3(0, 0, 1), kGround, m, lights, 2);
}

void ReleaseInFrame(ScenarioContext& c) {
  SteppingLogger& log = Log();
  c.renderer->SetLogger(&log);
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  const Material m;
  const Light first = Directional(D3DXVECTOR3(-1, -1.5f, -2), D3DXVECTOR3(0.5f, 0.3f, 0.2f));
  const Light second = Directional(D3DXVECTOR3(1, -1, -1), D3DXVECTOR3(0.3f, 0.5f, 0.2f));
  const Light third = Point(D3DXVECTOR3(2, 2, 2), D3DXVECTOR3(0.4f, 0.4f, 0.6f));
  LitScene s(c, LookAt(D3DXVECTOR3(3, 2.5f, 4), kOrigin));
  s.Add(2, MakeCube(), s.MakeMaterial(m));
  s.AddLight(first);
  IUnknown* handle = nullptr;
  IRenderer::ILightSource* released = s.AddLightUnheld(second, &handle);
  s.AddLight(third);
  // The first light's draw fails; its entry releases the light next in the list, membership
  // and last reference, while the passes still have the lights to go through.
  bool ran = false;
  log.step = [&] {
    handle->Release();
    released->Release();
    ran = true;
  };
  c.Check(SUCCEEDED(c.renderer->Present()), "Present");
  KvrD3D9InjectResult("DrawPrimitive", E_FAIL);
  c.Check(FAILED(c.renderer->RenderScene(s.scene)), "the frame with the failing draw fails");
  c.Check(ran, "the light was released inside the frame");
  if (!ran) {
    log.step = nullptr;
    handle->Release();
    released->Release();
  }
  // The next frame draws the two lights left.
  if (!c.RenderFrame(s.scene)) return;
  for (int face : {0, 2, 4}) s.ProbeFace(face, m, {first, third}, 3);
}

void LightTypes(ScenarioContext& c) {
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  const Material m;
  const Camera camera = LookAt(D3DXVECTOR3(0, 5, 6), kOrigin);
  const D3DXVECTOR3 white(1, 1, 1);
  Light other = Point(D3DXVECTOR3(0, 2, 0), white);
  other.type = LightType(2);
  LitScene lit(c, camera);
  lit.Add(2, MakeQuad(), lit.MakeMaterial(m), kGround);
  lit.AddLight(other);
  // After a scene lit from the left and after one lit from the right, the same ground under
  // the type-2 light is lit from above its middle.
  for (float side : {-3.0f, 3.0f}) {
    LitScene before(c, camera);
    before.Add(2, MakeQuad(), before.MakeMaterial(m), kGround);
    before.AddLight(Point(D3DXVECTOR3(side, 1, 0), white));
    if (!c.RenderFrame(before.scene) || !c.RenderFrame(lit.scene)) return;
    ProbeGround(lit, m, {other});
  }
}

void FreshLight(ScenarioContext& c) {
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  Material phong;
  phong.model = 2;
  phong.specular = D3DXVECTOR3(1, 1, 1);
  phong.shininess = 8;
  const Material lambert;
  const D3DXVECTOR3 position(2, 2, 3), diffuse(0.6f, 0.5f, 0.4f), specular(0.5f, 0.5f, 0.5f);
  LitScene s(c, LookAt(D3DXVECTOR3(3, 2.5f, 4), D3DXVECTOR3(0.75f, 0, 0)));
  s.Add(2, MakeCube(), s.MakeMaterial(phong));
  s.Add(2, MakeCube(), s.MakeMaterial(lambert), D3DXVECTOR3(1.5f, 0, 0));
  // Only its place and colours set: attenuation factors 0, 0, 0.
  IRenderer::ILightSource* light = nullptr;
  c.Check(SUCCEEDED(c.renderer->CreateLightSource(&light)), "CreateLightSource");
  c.Hold(light);
  light->SetPosition(&position.x);
  light->SetDiffuse(&diffuse.x);
  light->SetSpecular(&specular.x);
  IUnknown* handle = nullptr;
  c.Check(SUCCEEDED(s.scene->AddLight(light, &handle)), "AddLight");
  c.Hold(handle);
  Light unattenuated = Point(position, diffuse);
  unattenuated.specular = specular;
  if (!c.RenderFrame(s.scene)) return;
  for (int face : {0, 2, 4}) s.ProbeFace(face, phong, {unattenuated}, 2);
  for (int face : {0, 2, 4}) s.ProbeFace(face, lambert, {unattenuated}, 2, D3DXVECTOR3(1.5f, 0, 0));
  const std::vector<uint32_t> fresh = c.Frame();
  // The same light with a constant factor of 1 draws the same frame.
  light->SetConstantAttenuation(1);
  if (!c.RenderFrame(s.scene)) return;
  c.ProbeFrame(fresh, 2, "a fresh light against an unattenuated one");
}

void LightReach(ScenarioContext& c) {
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  // No ambient term: a pass lights exactly what the light adds, whichever pass it is.
  Material m;
  m.ambient[0] = m.ambient[1] = m.ambient[2] = 0;
  const Camera camera = LookAt(D3DXVECTOR3(0, 4, 7), kOrigin);
  Light near = Point(D3DXVECTOR3(1, 0.8f, 0.5f), D3DXVECTOR3(1, 0.9f, 0.8f), 2.5f);
  near.attenuation[1] = 0.3f;
  const Light black = Directional(D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(0, 0, 0));
  auto build = [&](LitScene& s) {
    IRenderer::IStandardMaterial* material = s.MakeMaterial(m);
    s.Add(2, MakeQuad(), material, kGround);
    s.Add(2, MakeCube(), material, D3DXVECTOR3(0.5f, 0.5f, 0));
    s.Add(2, MakeCube(), material, D3DXVECTOR3(-2, 0.5f, -1));
  };
  // The point light as an additional light, drawn inside its range's rectangle, and twenty
  // lights of range 1 far outside the view, which get no pass.
  LitScene scissored(c, camera);
  build(scissored);
  scissored.AddLight(black);
  scissored.AddLight(near);
  for (int i = 0; i < 20; ++i) scissored.AddLight(Point(D3DXVECTOR3(40.0f + 3 * i, 1, 0), D3DXVECTOR3(1, 1, 1), 1));
  if (!c.RenderFrame(scissored.scene)) return;
  const int passes = c.TraceCount("ID3DXEffect::BeginPass(3)");
  c.Check(passes == 1, "one additional pass, for the one light that reaches what is drawn: " + std::to_string(passes));
  const std::vector<uint32_t> frame = c.Frame();
  // The point light first, over the whole screen with the ambient term of 0.
  LitScene whole(c, camera);
  build(whole);
  whole.AddLight(near);
  whole.AddLight(black);
  if (!c.RenderFrame(whole.scene)) return;
  c.ProbeFrame(frame, 0, "a scissored pass and passes left out against whole passes");
  // Inside the range, beside the cubes: lit.
  whole.ProbePoint(OnGround(2.5f, 1.5f), D3DXVECTOR3(0, 0, 1), kGround, m, {near}, 2);
}

}  // namespace

KVR_SCENARIO("light_release_in_frame", ReleaseInFrame);
KVR_SCENARIO("light_types", LightTypes);
KVR_SCENARIO("light_fresh", FreshLight);
KVR_SCENARIO("light_reach", LightReach);
