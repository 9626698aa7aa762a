// Shadows, switched on through the test interface before the device is made again (2D map
// 512x512, cube edge 256, angles 64x64): a cube above a receiving ground under a directional
// light (shadow2d) or a point light (shadowcube), six casters and walls around a point light
// (shadowcube_faces), and maps larger than the back buffer (shadow_large_maps). Receivers are
// expected dark where a CPU projection of the caster's box from the light puts the shadow and
// lit elsewhere; pixels within 3 of the footprint's edge are not probed (the filter's band).
// Also the fitting read back from the test interface and the shared parameters, the passes in
// the call trace, and the restores after a failing pass.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <kvr_d3d9_host.h>

#include "../renderer/capture_logger.h"
#include "lit_scene.h"

namespace {

using namespace lit_model;

struct Point2 {
  float x, y;
};

// Counter-clockwise convex hull (monotone chain).
std::vector<Point2> Hull(std::vector<Point2> p) {
  std::sort(p.begin(), p.end(), [](const Point2& a, const Point2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<Point2> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  return h;
}

// Distance of a point to a convex polygon's boundary, negative inside; an empty polygon is far.
float SignedDistance(const std::vector<Point2>& hull, Point2 q) {
  if (hull.size() < 3) return 1e30f;
  float distance = 1e30f;
  int left = 0, right = 0;
  for (size_t i = 0; i < hull.size(); ++i) {
    const Point2 a = hull[i], b = hull[(i + 1) % hull.size()];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float side = ex * (q.y - a.y) - ey * (q.x - a.x);
    left += side > 0, right += side < 0;
    const float t = std::clamp(((q.x - a.x) * ex + (q.y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    const float dx = q.x - (a.x + t * ex), dy = q.y - (a.y + t * ey);
    distance = std::min(distance, std::sqrt(dx * dx + dy * dy));
  }
  return left == 0 || right == 0 ? -distance : distance;
}

// Whether the ray from the eye to a point meets the box before it.
bool Occluded(const D3DXVECTOR3& eye, const D3DXVECTOR3& point, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) {
  float t0 = 0, t1 = 0.999f;
  for (int a = 0; a < 3; ++a) {
    const float o = (&eye.x)[a], d = (&point.x)[a] - o;
    if (std::fabs(d) < 1e-9f) {
      if (o < (&lo.x)[a] || o > (&hi.x)[a]) return false;
      continue;
    }
    float ta = ((&lo.x)[a] - o) / d, tb = ((&hi.x)[a] - o) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta), t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

const D3DXVECTOR3 kCubeAt(0, 1.5f, 0);

// The renderer's log from the device's creation on; it outlives the renderer, which keeps it.
CaptureLogger& Log() {
  static CaptureLogger log;
  return log;
}

// The renderer made again with shadows on, its log captured from then on.
bool SwitchShadowsOn(ScenarioContext& c, CaptureLogger& log, bool clip, uint16_t size2D = 512, uint16_t cubeEdge = 256) {
  const HWND window = c.hooks->GetWindow();
  const DisplayMode mode = {uint32_t(ScenarioContext::kWidth), uint32_t(ScenarioContext::kHeight), 0, 2};
  c.renderer->SetLogger(&log);
  const bool ok = SUCCEEDED(c.renderer->DestroyDevice()) &&
                  SUCCEEDED(c.hooks->SetShadowMaps(true, true, size2D, size2D, cubeEdge, 64, 64)) &&
                  SUCCEEDED(c.hooks->SetShadowSettings(clip, 1.0f)) &&
                  SUCCEEDED(c.renderer->CreateDevice(window, 0, &mode, false, 2, 1, 0, true));
  c.Check(ok, "device made again with shadows on");
  c.renderer->SetClearColor(0.1f, 0.2f, 0.3f);
  return ok;
}

// A receiving plane of side 12 (a quad that casts no shadow) with the world matrix that puts it
// in place, normal `normal` through `point`.
struct Receiver {
  D3DXMATRIX world;
  D3DXVECTOR3 point, normal;
};

// A receiver facing -axis at `distance` along `axis` (a unit axis), upright in a right-handed
// frame so the quad keeps its winding.
Receiver Wall(const D3DXVECTOR3& axis, float distance) {
  const D3DXVECTOR3 normal = -axis;
  const D3DXVECTOR3 up = std::fabs(axis.y) > 0.5f ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
  D3DXVECTOR3 right;
  D3DXVec3Cross(&right, &up, &normal);
  const D3DXVECTOR3 at = axis * distance;
  Receiver r{D3DXMATRIX(6 * right.x, 6 * right.y, 6 * right.z, 0, 6 * up.x, 6 * up.y, 6 * up.z, 0, normal.x, normal.y,
                        normal.z, 0, at.x, at.y, at.z, 1),
             at, normal};
  return r;
}

// Receivers and casters (cubes of edge 1) in one scene; the ground is the wall below the origin.
struct ShadowScene {
  ShadowScene(ScenarioContext& c, const Camera& camera, const std::vector<Receiver>& receiving,
              const std::vector<D3DXVECTOR3>& casting)
      : s(c, camera), receivers(receiving), casters(casting) {
    receiverMaterial = s.MakeMaterial(material);
    receiverMaterial->SetReceiveShadows(true);
    for (const Receiver& r : receivers) s.Add(2, MakeQuad(), receiverMaterial, r.world);
    casterMaterial = s.MakeMaterial(material);
    for (const D3DXVECTOR3& at : casters) {
      cubes.push_back(s.Add(2, MakeCube(), casterMaterial, at));
      cubes.back()->SetCastShadow(true);
    }
  }
  // The ground of side 12 in the y = 0 plane and a cube at height 1.5.
  ShadowScene(ScenarioContext& c, const Camera& camera)
      : ShadowScene(c, camera, {Wall(D3DXVECTOR3(0, -1, 0), 0)}, {kCubeAt}) {}

  // Probes the pixels of a receiver on a grid: at least `band` pixels inside the footprint the
  // ambient term only, at least `band` outside ambient plus the light; the band between and
  // pixels where a caster hides the receiver are passed over. Counts the probes of each kind.
  void ProbeReceiver(size_t index, const Light& light, const std::vector<Point2>& footprint, int step, int& dark,
                     int& lit, float band = 3) {
    ScenarioContext& c = s.context;
    const Receiver& r = receivers[index];
    D3DXMATRIX cameraToWorld, inverse;
    D3DXMatrixInverse(&cameraToWorld, nullptr, &s.camera.view);
    D3DXMatrixInverse(&inverse, nullptr, &r.world);
    const D3DXVECTOR3 eye(cameraToWorld._41, cameraToWorld._42, cameraToWorld._43);
    dark = lit = 0;
    for (int y = step / 2; y < ScenarioContext::kHeight; y += step)
      for (int x = step / 2; x < ScenarioContext::kWidth; x += step) {
        const D3DXVECTOR3 point = SurfaceUnder(s.camera, x, y, r.point, r.normal);
        D3DXVECTOR3 model, toEye = eye - point;
        D3DXVec3TransformCoord(&model, &point, &inverse);
        if (D3DXVec3Dot(&toEye, &r.normal) <= 0 || std::fabs(model.x) > 0.95f || std::fabs(model.y) > 0.95f) continue;
        // The boxes a little wider, so the pixels of a cube's silhouette count as hidden.
        bool hidden = false;
        for (const D3DXVECTOR3& at : casters)
          hidden = hidden || Occluded(eye, point, at - D3DXVECTOR3(0.55f, 0.55f, 0.55f), at + D3DXVECTOR3(0.55f, 0.55f, 0.55f));
        if (hidden) continue;
        const float d = SignedDistance(footprint, {float(x), float(y)});
        if (std::fabs(d) < band) continue;
        const bool shadowed = d < 0;
        const uint32_t expected = Expected(s.camera, r.world, model, D3DXVECTOR3(0, 0, 1), material,
                                           shadowed ? std::vector<Light>{} : std::vector<Light>{light});
        c.Probe(x, y, expected, 2);
        ++(shadowed ? dark : lit);
      }
  }
  void ProbeGround(const Light& light, const std::vector<Point2>& footprint, int step, int& dark, int& lit) {
    ProbeReceiver(0, light, footprint, step, dark, lit);
  }
  // The screen footprint of a caster's box carried onto a receiver by `onReceiver`.
  std::vector<Point2> Footprint(const std::function<D3DXVECTOR3(const D3DXVECTOR3&)>& onReceiver,
                                size_t caster = 0) const {
    std::vector<D3DXVECTOR3> points;
    for (int i = 0; i < 8; ++i)
      points.push_back(onReceiver(casters[caster] +
                                  D3DXVECTOR3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f)));
    return ScreenHull(points);
  }
  // The screen hull of world points.
  std::vector<Point2> ScreenHull(const std::vector<D3DXVECTOR3>& world) const {
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &s.camera.view, &s.camera.projection);
    std::vector<Point2> points;
    for (const D3DXVECTOR3& p : world) {
      D3DXVECTOR3 screen;
      D3DXVec3TransformCoord(&screen, &p, &viewProjection);
      // The pixel grid's continuous position: pixel centres at integer coordinates.
      points.push_back({(screen.x + 1) * 400 - 0.5f, (1 - screen.y) * 300 - 0.5f});
    }
    return Hull(points);
  }

  Material material;
  LitScene s;
  std::vector<Receiver> receivers;
  std::vector<D3DXVECTOR3> casters;
  std::vector<IRenderer::IInstance*> cubes;
  IRenderer::IStandardMaterial* receiverMaterial = nullptr;
  IRenderer::IStandardMaterial* casterMaterial = nullptr;
};

Light Directional(const D3DXVECTOR3& direction) {
  Light l;
  D3DXVec3Normalize(&l.direction, &direction);
  l.diffuse = D3DXVECTOR3(0.9f, 0.9f, 0.9f);
  return l;
}

// A point light of range 20.
Light PointAt(const D3DXVECTOR3& position) {
  Light l;
  l.type = LIGHT_TYPE_POINT;
  l.position = position;
  l.range = 20;
  l.diffuse = D3DXVECTOR3(0.9f, 0.9f, 0.9f);
  return l;
}

// Onto the ground along a direction, or along the ray from a point light above it.
std::function<D3DXVECTOR3(const D3DXVECTOR3&)> AlongDirection(const D3DXVECTOR3& d) {
  return [d](const D3DXVECTOR3& p) { return p - d * (p.y / d.y); };
}
std::function<D3DXVECTOR3(const D3DXVECTOR3&)> FromPoint(const D3DXVECTOR3& from) {
  return [from](const D3DXVECTOR3& p) { return from + (p - from) * (from.y / (from.y - p.y)); };
}

bool SameMatrix(const float a[16], const D3DXMATRIX& b) {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(a[i] - (&b._11)[i]) > 1e-5f) return false;
  return true;
}

void Shadow2D(ScenarioContext& c) {
  CaptureLogger& log = Log();
  if (!SwitchShadowsOn(c, log, true)) return;
  // The Poisson block of the device creation; a second creation builds the same disk.
  auto poissonBlock = [&log] {
    const int at = log.Find("begin 0 Poisson disk information:");
    if (at < 0 || at + 7 > int(log.lines.size())) return std::vector<std::string>{};
    return std::vector<std::string>(log.lines.begin() + at + 1, log.lines.begin() + at + 7);
  };
  const std::vector<std::string> poisson = poissonBlock();
  c.Check(poisson.size() == 6 && poisson[0] == "info estimate samples: 4" && poisson[1] == "info overall samples: 32" &&
              poisson[2].rfind("info attemps: ", 0) == 0 && poisson[3].rfind("info steps: ", 0) == 0 &&
              poisson[4].rfind("info relative radius: ", 0) == 0,
          "Poisson block");
  log.lines.clear();
  if (!SwitchShadowsOn(c, log, true)) return;
  c.Check(poissonBlock() == poisson, "the same Poisson disk from a second creation");
  const Camera camera = LookAt(D3DXVECTOR3(0, 4, 7), kOrigin);
  float view[16], projection[16], cube[16];
  for (const D3DXVECTOR3& direction : {D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(0.6f, -0.8f, 0)}) {
    ShadowScene scene(c, camera);
    const Light light = Directional(direction);
    scene.s.AddLight(light, true, true);
    if (!c.RenderFrame(scene.s.scene)) return;
    int dark = 0, lit = 0;
    scene.ProbeGround(light, scene.Footprint(AlongDirection(light.direction)), 12, dark, lit);
    c.Check(dark >= 10 && lit >= 100, "ground probes on both sides of the shadow");
    c.Check(c.TraceCount("Clear(0, 2, 0, 1, 0)") == 1, "one 2D shadow map cleared");
    // The light view looks along the direction with the up vector the direction leaves free.
    c.hooks->ReadShadowMatrices(scene.s.scene, view, projection, cube);
    const D3DXVECTOR3 eye(0, 0, 0), up = direction.y == -1 ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
    D3DXMATRIX expected;
    D3DXMatrixLookAtRH(&expected, &eye, &light.direction, &up);
    c.Check(SameMatrix(view, expected), "2D light view and its up vector");
  }
  {
    // No caster: no shadow pass, the ground lit; then a scene with a caster and one without in
    // the same frame: the second shows no shadow.
    ShadowScene with(c, camera), without(c, camera);
    const Light light = Directional(D3DXVECTOR3(0, -1, 0));
    with.s.AddLight(light, true, true);
    without.s.AddLight(light, true, true);
    without.cubes[0]->SetCastShadow(false);
    if (!c.RenderFrame(without.s.scene)) return;
    c.Check(c.TraceCount("Clear(0, 2, 0, 1, 0)") == 0, "no shadow pass without a caster");
    int dark = 0, lit = 0;
    without.ProbeGround(light, {}, 24, dark, lit);
    c.Check(c.renderer->RenderScene(with.s.scene) == S_OK, "the scene with a caster first");
    if (!c.RenderFrame(without.s.scene)) return;
    without.ProbeGround(light, {}, 24, dark, lit);
    c.Check(dark == 0 && lit > 0, "the scene without a caster is lit");
  }
  {
    // A receiver of a light that casts no shadow, and a material that receives none, are lit
    // as without the switches.
    const Light light = Directional(D3DXVECTOR3(0, -1, 0));
    ShadowScene plainLight(c, camera), plainMaterial(c, camera);
    plainLight.s.AddLight(light);
    plainMaterial.s.AddLight(light, true, true);
    plainMaterial.receiverMaterial->SetReceiveShadows(false);
    for (ShadowScene* scene : {&plainLight, &plainMaterial}) {
      if (!c.RenderFrame(scene->s.scene)) return;
      int dark = 0, lit = 0;
      scene->ProbeGround(light, {}, 24, dark, lit);
    }
  }
  {
    // The camera looks away from every caster: the clipped rectangle is empty and the ground lit.
    ShadowScene away(c, LookAt(D3DXVECTOR3(0, 4, 3), D3DXVECTOR3(0, 0, 7)));
    const Light light = Directional(D3DXVECTOR3(0, -1, 0));
    away.s.AddLight(light, true, true);
    if (!c.RenderFrame(away.s.scene)) return;
    c.Check(c.TraceCount("Clear(0, 2, 0, 1, 0)") == 0, "no 2D shadow map cleared for a camera looking away");
    int dark = 0, lit = 0;
    away.ProbeGround(light, {}, 24, dark, lit);
    c.Check(dark == 0 && lit > 0, "the ground seen away from the caster is lit");
  }
  {
    // Restores: after the shadowed scene a rectangle lands in the back buffer; a failing clear
    // in the 2D pass is reported once, returned, and the next 2D drawing and frame still land.
    ShadowScene scene(c, camera);
    const Light light = Directional(D3DXVECTOR3(0, -1, 0));
    scene.s.AddLight(light, true, true);
    const Vertex2D corners[2] = {{10, 10, 1, 0, 0, 1}, {30, 30, 1, 0, 0, 1}};
    for (bool failing : {false, true}) {
      log.lines.clear();
      c.Check(SUCCEEDED(c.renderer->Present()), "Present");
      if (failing) KvrD3D9InjectResult("Clear", D3DERR_INVALIDCALL);
      const HRESULT hr = c.renderer->RenderScene(scene.s.scene);
      c.Check(hr == (failing ? D3DERR_INVALIDCALL : S_OK), "RenderScene's result");
      if (failing) {
        const int at = log.Find("begin 3 failure to set clear 2D shadow map");
        c.Check(at >= 0 && log.Count("begin 3 failure to set clear 2D shadow map") == 1 &&
                    log.lines[at + 1].rfind("line file: ", 0) == 0 && log.lines[at + 2].rfind("line line: ", 0) == 0 &&
                    log.lines[at + 3].rfind("line description: ", 0) == 0,
                "one entry for the failing clear");
      }
      c.renderer->DrawRectangle(corners);
      D3DVIEWPORT9 viewport = {};
      c.hooks->GetDevice()->GetViewport(&viewport);
      c.Check(viewport.X == 0 && viewport.Y == 0 && viewport.Width == 800 && viewport.Height == 600,
              "the back buffer's viewport");
      if (!c.ReadBack()) return;
      c.Probe(20, 20, 0xFFFF0000, 1);
    }
    if (!c.RenderFrame(scene.s.scene)) return;
    int dark = 0, lit = 0;
    scene.ProbeGround(light, scene.Footprint(AlongDirection(light.direction)), 24, dark, lit);
  }
}

KVR_SCENARIO("shadow2d", Shadow2D);

void ShadowCube(ScenarioContext& c) {
  CaptureLogger& log = Log();
  if (!SwitchShadowsOn(c, log, true)) return;
  const Camera camera = LookAt(D3DXVECTOR3(0, 4, 7), kOrigin);
  const Light light = PointAt(D3DXVECTOR3(0, 3, 0));
  const auto fromLight = FromPoint(light.position);
  {
    // The perspective footprint; ground up to 6 units out (beyond 5 from the light) is lit.
    ShadowScene scene(c, camera);
    scene.s.AddLight(light, true, true);
    if (!c.RenderFrame(scene.s.scene)) return;
    int dark = 0, lit = 0;
    scene.ProbeGround(light, scene.Footprint(fromLight), 12, dark, lit);
    c.Check(dark >= 10 && lit >= 100, "ground probes on both sides of the shadow");
    c.Check(c.TraceCount("Clear(0, 3, 4294967295, 1, 0)") >= 1, "cube faces cleared");
    // The cube shadow matrix: world to the light-centred cube space.
    float view[16], projection[16], cube[16];
    c.hooks->ReadShadowMatrices(scene.s.scene, view, projection, cube);
    D3DXVECTOR3 corner(0.5f, 1, 0.5f), inCube;
    D3DXVec3TransformCoord(&inCube, &corner, reinterpret_cast<const D3DXMATRIX*>(cube));
    c.Check(std::fabs(inCube.x - 0.5f) < 1e-5f && std::fabs(inCube.y + 2) < 1e-5f && std::fabs(inCube.z + 0.5f) < 1e-5f,
            "cube shadow matrix centred on the light");
  }
  {
    // Degenerate fits are nothing to shadow: a point light of range 0, a directional light
    // without a direction. No map is cleared and nothing is reported.
    Light none = light;
    none.range = 0;
    Light aimless = Directional(D3DXVECTOR3(0, -1, 0));
    aimless.direction = D3DXVECTOR3(0, 0, 0);
    for (const Light& degenerate : {none, aimless}) {
      ShadowScene scene(c, camera);
      scene.s.AddLight(degenerate, true, true);
      log.lines.clear();
      if (!c.RenderFrame(scene.s.scene)) return;
      c.Check(c.TraceCount("Clear(0, 3, 4294967295, 1, 0)") == 0 && c.TraceCount("Clear(0, 2, 0, 1, 0)") == 0,
              "no map cleared for a degenerate fit");
      c.Check(log.lines.empty(), "no entry for a degenerate fit");
    }
  }
  {
    // Without a caster no face is cleared and the ground is lit.
    ShadowScene scene(c, camera);
    scene.s.AddLight(light, true, true);
    scene.cubes[0]->SetCastShadow(false);
    if (!c.RenderFrame(scene.s.scene)) return;
    c.Check(c.TraceCount("Clear(0, 3, 4294967295, 1, 0)") == 0, "no cube face cleared without a caster");
    int dark = 0, lit = 0;
    scene.ProbeGround(light, {}, 24, dark, lit);
    c.Check(dark == 0 && lit > 0, "the ground is lit");
  }
}

KVR_SCENARIO("shadowcube", ShadowCube);

float SharedFloat(ScenarioContext& c, const char* name) {
  float value = -1;
  c.hooks->GetFixedEffect(3)->GetFloat(name, &value);
  return value;
}

// A point light at the origin, six casters 2 units out along +-X, +-Y, +-Z and a receiving wall
// 5 units behind each: each wall dark behind its caster and lit beside it, seen from inside the
// room near the opposite wall.
void ShadowCubeFaces(ScenarioContext& c) {
  CaptureLogger& log = Log();
  if (!SwitchShadowsOn(c, log, true)) return;
  const D3DXVECTOR3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<Receiver> walls;
  std::vector<D3DXVECTOR3> casters;
  for (const D3DXVECTOR3& axis : axes) {
    walls.push_back(Wall(axis, 7));
    casters.push_back(axis * 2);
  }
  const Light light = PointAt(kOrigin);
  for (size_t f = 0; f < 6; ++f) {
    const D3DXVECTOR3 d = axes[f];
    const D3DXVECTOR3 side(d.x == 0 ? 3.0f : 0.0f, d.y == 0 ? 3.0f : 0.0f, d.z == 0 ? 3.0f : 0.0f);
    ShadowScene scene(c, LookAt(d * -5 + side, d * 7), walls, casters);
    scene.s.AddLight(light, true, true);
    if (!c.RenderFrame(scene.s.scene)) return;
    const auto onWall = [d](const D3DXVECTOR3& p) { return p * (7 / D3DXVec3Dot(&p, &d)); };
    int dark = 0, lit = 0;
    // One texel of a 256 face spans 3 pixels on these walls, and faces are rasterised with
    // Direct3D's pixel centres, half a texel off the lookup's: the edge may move by 5 pixels.
    scene.ProbeReceiver(f, light, scene.Footprint(onWall, f), 12, dark, lit, 5);
    c.Check(dark >= 10 && lit >= 100, "wall " + std::to_string(f) + ": probes on both sides of the shadow");
    // The far distance reaches the farthest caster, near is far x 0.0001.
    c.Check(SharedFloat(c, "sm_cube_zf") == 2.5f && SharedFloat(c, "sm_cube_zn") == 2.5f * 1e-4f, "cube near and far");
  }
  {
    // Looking along +X from x = 3, the camera's volume lies behind the -X face's viewpoint: five
    // faces are cleared and drawn.
    ShadowScene scene(c, LookAt(D3DXVECTOR3(3, 0.5f, 0.5f), D3DXVECTOR3(7, 0, 0)), walls, casters);
    scene.s.AddLight(light, true, true);
    if (!c.RenderFrame(scene.s.scene)) return;
    c.Check(c.TraceCount("Clear(0, 3, 4294967295, 1, 0)") == 5, "the face behind the view left out");
  }
  {
    // A range below the casters' distance caps the far distance.
    Light short_ = light;
    short_.range = 1.75f;
    ShadowScene scene(c, LookAt(D3DXVECTOR3(-5, 3, 3), D3DXVECTOR3(7, 0, 0)), walls, casters);
    scene.s.AddLight(short_, true, true);
    if (!c.RenderFrame(scene.s.scene)) return;
    c.Check(SharedFloat(c, "sm_cube_zf") == 1.75f && SharedFloat(c, "sm_cube_zn") == 1.75f * 1e-4f,
            "cube far capped by the range");
  }
}

KVR_SCENARIO("shadowcube_faces", ShadowCubeFaces);

// Maps larger than the 800x600 back buffer: their viewports are set on their own targets.
void ShadowLargeMaps(ScenarioContext& c) {
  CaptureLogger& log = Log();
  if (!SwitchShadowsOn(c, log, true, 1024, 1024)) return;
  const Camera camera = LookAt(D3DXVECTOR3(0, 4, 7), kOrigin);
  const Light point = PointAt(D3DXVECTOR3(0, 3, 0));
  const auto fromLight = FromPoint(point.position);
  const Light directional = Directional(D3DXVECTOR3(0, -1, 0));
  for (const Light& light : {directional, point}) {
    ShadowScene scene(c, camera);
    scene.s.AddLight(light, true, true);
    log.lines.clear();
    if (!c.RenderFrame(scene.s.scene)) return;
    c.Check(log.lines.empty(), "no entry");
    int dark = 0, lit = 0;
    if (light.type == LIGHT_TYPE_POINT)
      scene.ProbeGround(light, scene.Footprint(fromLight), 12, dark, lit);
    else
      scene.ProbeGround(light, scene.Footprint(AlongDirection(light.direction)), 12, dark, lit);
    c.Check(dark >= 10 && lit >= 100, "ground probes on both sides of the shadow");
  }
}

KVR_SCENARIO("shadow_large_maps", ShadowLargeMaps);

// A flat caster facing the light: a horizontal quad of side 1.6 at height 1.5 under a light
// straight down shadows the ground under it. The camera stays below the quad, so it hides no
// ground.
void ShadowFlatCaster(ScenarioContext& c) {
  CaptureLogger& log = Log();
  if (!SwitchShadowsOn(c, log, true)) return;
  ShadowScene scene(c, LookAt(D3DXVECTOR3(0, 1.3f, 4), kOrigin), {Wall(D3DXVECTOR3(0, -1, 0), 0)}, {});
  const float half = 0.8f, height = 1.5f;
  const D3DXMATRIX flat(half, 0, 0, 0, 0, 0, -half, 0, 0, 1, 0, 0, 0, height, 0, 1);
  scene.s.Add(2, MakeQuad(), scene.s.MakeMaterial(scene.material), flat)->SetCastShadow(true);
  const Light light = Directional(D3DXVECTOR3(0, -1, 0));
  scene.s.AddLight(light, true, true);
  log.lines.clear();
  if (!c.RenderFrame(scene.s.scene)) return;
  c.Check(log.lines.empty(), "no entry");
  const std::vector<Point2> footprint = scene.ScreenHull(
      {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}});
  int dark = 0, lit = 0;
  scene.ProbeGround(light, footprint, 6, dark, lit);
  c.Check(dark >= 10 && lit >= 100, "ground probes on both sides of the flat caster's shadow");
}

KVR_SCENARIO("shadow_flat_caster", ShadowFlatCaster);

// The first box a ray from `from` along `ray` meets, its distance and the face's normal.
bool HitBox(const D3DXVECTOR3& from, const D3DXVECTOR3& ray, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi,
            float& t, D3DXVECTOR3& normal) {
  float t0 = 0, t1 = 1e30f;
  int axis0 = -1;
  for (int a = 0; a < 3; ++a) {
    const float o = (&from.x)[a], d = (&ray.x)[a];
    if (std::fabs(d) < 1e-12f) {
      if (o < (&lo.x)[a] || o > (&hi.x)[a]) return false;
      continue;
    }
    float ta = ((&lo.x)[a] - o) / d, tb = ((&hi.x)[a] - o) / d;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta, axis0 = a;
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  if (axis0 < 0) return false;
  t = t0;
  normal = D3DXVECTOR3(0, 0, 0);
  (&normal.x)[axis0] = (&ray.x)[axis0] > 0 ? -1.0f : 1.0f;
  return true;
}

// Pixel counts of a grazing scene: lit box-face pixels and those of them that read dark, and
// shadowed ground pixels close beside a box and those of them that read lit.
struct GrazingCounts {
  int litFaces = 0, darkLitFaces = 0, contact = 0, lightContact = 0;
};

// Six boxes of edge 1 standing on the ground in a ring around a low point light, seen from
// `eye`; the boxes receive shadows. Pixels whose corners see different surfaces, pixels in the
// filter's band and pixels where lit and dark differ by less than `contrast` are passed over.
GrazingCounts Grazing(ScenarioContext& c, float lightHeight, float ring, const D3DXVECTOR3& eye, int contrast) {
  GrazingCounts counts;
  const Light light = PointAt(D3DXVECTOR3(0, lightHeight, 0));
  std::vector<D3DXVECTOR3> boxes;
  for (int i = 0; i < 6; ++i) {
    const float angle = float(i) * float(D3DX_PI) / 3 + 0.3f, distance = ring + 0.5f * float(i % 3);
    boxes.push_back(D3DXVECTOR3(distance * std::cos(angle), 0.5f, distance * std::sin(angle)));
  }
  ShadowScene scene(c, LookAt(eye, kOrigin), {Wall(D3DXVECTOR3(0, -1, 0), 0)}, boxes);
  scene.casterMaterial->SetReceiveShadows(true);
  scene.s.AddLight(light, true, true);
  if (!c.RenderFrame(scene.s.scene)) return counts;

  const Camera& camera = scene.s.camera;
  const D3DVIEWPORT9 viewport = {0, 0, 800, 600, 0, 1};
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  const D3DXVECTOR3 half(0.5f, 0.5f, 0.5f);
  auto shadowedAt = [&](const D3DXVECTOR3& p) {
    for (const D3DXVECTOR3& b : boxes)
      if (Occluded(light.position, p, b - half, b + half)) return true;
    return false;
  };
  // Unambiguous when the points around it on its plane agree (the filter's band is left out).
  auto settled = [&](const D3DXVECTOR3& p, const D3DXVECTOR3& normal, bool shadowed) {
    const float r = 0.06f;
    for (const D3DXVECTOR3& d : {D3DXVECTOR3(r, 0, 0), D3DXVECTOR3(-r, 0, 0), D3DXVECTOR3(0, r, 0),
                                 D3DXVECTOR3(0, -r, 0), D3DXVECTOR3(0, 0, r), D3DXVECTOR3(0, 0, -r)})
      if (D3DXVec3Dot(&d, &normal) == 0 && shadowedAt(p + d) != shadowed) return false;
    return true;
  };
  auto distance = [](uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return sum;
  };
  // What the ray through a point of the screen meets first: a box (its index and face normal)
  // or the ground (-1), and where.
  struct Hit {
    int box = -2;
    D3DXVECTOR3 normal{0, 1, 0}, point{0, 0, 0};
    bool Same(const Hit& o) const { return box == o.box && normal == o.normal; }
  };
  auto cast = [&](float sx, float sy) {
    const D3DXVECTOR3 nearPixel(sx, sy, 0), farPixel(sx, sy, 1);
    D3DXVECTOR3 a, b;
    D3DXVec3Unproject(&a, &nearPixel, &viewport, &camera.projection, &camera.view, &world);
    D3DXVec3Unproject(&b, &farPixel, &viewport, &camera.projection, &camera.view, &world);
    const D3DXVECTOR3 ray = b - a;
    Hit hit;
    float best = ray.y < 0 ? -a.y / ray.y : 1e30f;
    if (best < 1e30f) hit.box = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
      float t;
      D3DXVECTOR3 n;
      if (HitBox(a, ray, boxes[i] - half, boxes[i] + half, t, n) && t < best) best = t, hit.normal = n, hit.box = int(i);
    }
    hit.point = a + ray * best;
    return hit;
  };
  int& litFaces = counts.litFaces;
  int& darkLitFaces = counts.darkLitFaces;
  int& contact = counts.contact;
  int& lightContact = counts.lightContact;
  for (int y = 0; y < ScenarioContext::kHeight; ++y)
    for (int x = 0; x < ScenarioContext::kWidth; ++x) {
      // Pixels whose corners see one and the same surface: an edge's neighbours may show either.
      const Hit hit = cast(x + 0.5f, y + 0.5f);
      if (hit.box == -2 || !hit.Same(cast(float(x), float(y))) || !hit.Same(cast(x + 1.0f, float(y))) ||
          !hit.Same(cast(float(x), y + 1.0f)) || !hit.Same(cast(x + 1.0f, y + 1.0f)))
        continue;
      const int hitBox = hit.box;
      const D3DXVECTOR3 normal = hit.normal;
      const bool onBox = hitBox >= 0;
      const D3DXVECTOR3 point = hit.point;
      if (std::fabs(point.x) > 5.5f || std::fabs(point.z) > 5.5f) continue;
      const D3DXVECTOR3 toLight = light.position - point;
      const bool shadowed = shadowedAt(point + normal * 1e-3f);
      if (!settled(point + normal * 1e-3f, normal, shadowed)) continue;
      // The hit point in the model space of its quad or cube, for the lighting of its pixel.
      D3DXMATRIX model;
      D3DXVECTOR3 modelNormal = normal, modelPoint = point;
      if (onBox) {
        D3DXMatrixTranslation(&model, boxes[hitBox].x, boxes[hitBox].y, boxes[hitBox].z);
        modelPoint = point - boxes[hitBox];
      } else {
        model = scene.receivers[0].world;
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &model);
        D3DXVec3TransformCoord(&modelPoint, &point, &inverse);
        modelNormal = D3DXVECTOR3(0, 0, 1);
      }
      const uint32_t darkColour = Expected(camera, model, modelPoint, modelNormal, scene.material, {});
      const uint32_t litColour = Expected(camera, model, modelPoint, modelNormal, scene.material, {light});
      if (distance(darkColour, litColour) < contrast) continue;
      const uint32_t actual = c.Pixel(x, y);
      const bool readsDark = distance(actual, darkColour) < distance(actual, litColour);
      if (onBox && !shadowed && D3DXVec3Dot(&toLight, &normal) > 0) {
        ++litFaces;
        darkLitFaces += readsDark;
      }
      if (!onBox && shadowed) {
        // Ground within 0.35 of a box's footprint.
        bool close = false;
        for (const D3DXVECTOR3& box : boxes) {
          const float dx = std::max(0.0f, std::fabs(point.x - box.x) - 0.5f);
          const float dz = std::max(0.0f, std::fabs(point.z - box.z) - 0.5f);
          close = close || (dx * dx + dz * dz <= 0.35f * 0.35f);
        }
        if (!close) continue;
        ++contact;
        lightContact += !readsDark;
      }
    }
  return counts;
}

// Faces lit at grazing angles by a point light read lit: at most 0.2% of their pixels dark, in a
// scene of boxes beside a light just above their tops, and one with the light higher, whose
// ground beside the boxes shows the contact shadows, which stay.
void ShadowCubeGrazing(ScenarioContext& c) {
  CaptureLogger& log = Log();
  if (!SwitchShadowsOn(c, log, true)) return;
  const GrazingCounts low = Grazing(c, 1.2f, 3.5f, D3DXVECTOR3(0.5f, 4, 4), 8);
  const GrazingCounts high = Grazing(c, 1.4f, 1.8f, D3DXVECTOR3(0.5f, 6, 5), 12);
  for (const GrazingCounts& n : {low, high}) {
    std::printf("lit face pixels %d, read dark %d; contact shadow pixels %d, read lit %d\n", n.litFaces,
                n.darkLitFaces, n.contact, n.lightContact);
    c.Check(n.litFaces >= 2000, "enough lit face pixels");
    c.Check(n.darkLitFaces * 500 <= n.litFaces, "at most 0.2% of the lit face pixels dark");
  }
  c.Check(high.contact >= 2000, "enough contact shadow pixels");
  c.Check(high.lightContact * 500 <= high.contact, "the contact shadows stay");
}

KVR_SCENARIO("shadowcube_grazing", ShadowCubeGrazing);

}  // namespace
