// Particles over a blue clear colour, seen by a perspective camera at the origin: an opaque
// billboard fills the rectangle the CPU's projection gives it, half-transparent and additive
// ones show the blend equations, and two overlapping ones blend far first whatever their order.
#include <cmath>

#include "scenario.h"

namespace {

constexpr float kFovY = 1.5707963f, kAspect = 800.0f / 600.0f;

// Pixel of a view-space point (identity view) by the right-handed perspective projection.
void ToPixel(float x, float y, float z, float& px, float& py) {
  const float ys = 1.0f / std::tan(kFovY / 2), xs = ys / kAspect;
  px = (x * xs / -z + 1) * 400.0f;
  py = (1 - y * ys / -z) * 300.0f;
}

int Blend(int src, int alpha, int dst) { return int(std::lround(src * alpha / 255.0 + dst * (255 - alpha) / 255.0)); }

uint32_t Argb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

IRenderer::BillboardRecord Billboard(IRenderer::ITexture2D* texture, float x, float z, float r, float g, float a,
                                     uint8_t additive) {
  IRenderer::BillboardRecord record = {};
  record.x = x, record.z = z, record.texture = texture;
  record.r = r, record.g = g, record.a = a, record.additive = additive;
  record.width = record.height = 1;
  return record;
}

void Particles(ScenarioContext& context) {
  IRenderer* renderer = context.renderer;
  IRenderer::IScene* scene = nullptr;
  IRenderer::ITexture2D* white = nullptr;
  uint8_t texels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  const Texture2DDesc desc = {2, 2, 1, 5};
  const Texture2DLevelData level = {texels, 8};
  context.Check(renderer->SetClearColor(0, 0, 1) == S_OK, "SetClearColor");
  context.Check(renderer->CreateScene(&scene) == S_OK, "CreateScene");
  context.Check(renderer->CreateTextures(1, &desc, &level, &white) == S_OK, "CreateTextures");
  if (context.misses) return;
  context.Hold(scene);
  context.Hold(white);
  context.Check(scene->SetPerspectiveFov(kFovY, kAspect, 1, 100) == S_OK, "SetPerspectiveFov");

  // Left: opaque red at x -3; middle: half-transparent red; right: additive red; far right: green
  // behind half-transparent red, covering the same pixels, handed over near first.
  const IRenderer::BillboardRecord records[] = {
      Billboard(white, -3, -5, 1, 0, 1, 0), Billboard(white, 0, -5, 1, 0, 0.5f, 0),
      Billboard(white, 3, -5, 1, 0, 0.5f, 1), Billboard(white, 5, -5, 1, 0, 0.5f, 0),
      Billboard(white, 6, -6, 0, 1, 0.5f, 0)};
  context.Check(scene->SetParticles(5, records) == S_OK, "SetParticles");
  if (!context.RenderFrame(scene)) return;
  float left, top, right, bottom;
  ToPixel(-3.5f, 0.5f, -5, left, top);
  ToPixel(-2.5f, -0.5f, -5, right, bottom);
  const int l = int(std::lround(left)), t = int(std::lround(top)), r = int(std::lround(right)) - 1,
            b = int(std::lround(bottom)) - 1;
  // Its corner pixels, and the pixels just beyond its edges.
  const int inside[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
  const int outside[4][2] = {{l - 1, t}, {r + 1, b}, {l, t - 1}, {r, b + 1}};
  for (const int* p : inside) context.Probe(p[0], p[1], 0xFFFF0000, 2);
  for (const int* p : outside) context.Probe(p[0], p[1], 0xFF0000FF, 2);
  float px, py;
  ToPixel(0, 0, -5, px, py);
  context.Probe(int(px), int(py), Argb(Blend(255, 128, 0), 0, Blend(0, 128, 255)), 2);
  ToPixel(3, 0, -5, px, py);
  context.Probe(int(px), int(py), Argb(128, 0, 255), 2);
  ToPixel(5, 0, -5, px, py);
  const int g = Blend(255, 128, 0), bl = Blend(0, 128, 255);
  context.Probe(int(px), int(py), Argb(Blend(255, 128, 0), Blend(0, 128, g), Blend(0, 128, bl)), 2);
  // An empty set: the next frame shows the clear colour.
  context.Check(scene->SetParticles(0, nullptr) == S_OK, "SetParticles(0)");
  if (!context.RenderFrame(scene)) return;
  context.Probe(int(px), int(py), 0xFF0000FF, 2);
}

}  // namespace

KVR_SCENARIO("particles", Particles);
