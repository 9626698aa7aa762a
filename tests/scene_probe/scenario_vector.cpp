// Vector image instances over a blue clear colour: one image of a polygon, a wide polyline, a
// wide Bezier segment and points, placed in 3D by a translation seen through a perspective
// camera ("vector3d"), and at a pixel position and size over a 3D backdrop whatever the camera
// ("vector2d"). Probes at the pixels the CPU's mapping gives, inside and just outside.
#include <cmath>
#include <functional>

#include "scenario.h"

namespace {

constexpr float kFovY = 1.5707963f, kAspect = 800.0f / 600.0f;
constexpr uint32_t kBlue = 0xFF0000FF;

// Image units to pixels.
using Map = std::function<void(float x, float y, float z, float& px, float& py)>;

// In image units from (1, 1) to (7, 6), scaled by k (widths too; the Bezier weight z stays 1).
struct Image {
  explicit Image(float k) : k(k) {
    triangle = {{1 * k, 5 * k}, {3 * k, 5 * k}, {2 * k, 6 * k}};
    band = {{5 * k, 5.5f * k}, {7 * k, 5.5f * k}};
    VectorPrimitive p = {};
    p.kind = 3, p.polygon = {3, triangle.data(), 1, 0, 0};
    primitives.push_back(p);
    p = {}, p.kind = 1, p.polyline = {2, band.data(), 0, 1, 0, 0, 0.5f * k};
    primitives.push_back(p);
    p = {}, p.kind = 2, p.bezier.r = 1, p.bezier.b = 1, p.bezier.width = 0.5f * k;
    const float xs[4] = {5, 5.6667f, 6.3333f, 7};
    for (int c = 0; c < 4; ++c) p.bezier.controls[c][0] = xs[c] * k, p.bezier.controls[c][1] = 3 * k, p.bezier.controls[c][2] = 1;
    primitives.push_back(p);
    for (float x : {2.0f, 3.0f}) {
      p = {}, p.kind = 0, p.point = {x * k, 2 * k, 1, 1, 1, 0};
      primitives.push_back(p);
    }
  }
  float k;
  std::vector<VectorPoint2D> triangle, band;
  std::vector<VectorPrimitive> primitives;
};

// The pixel at the mapped point, and the clear colour two pixels above and below a band of half
// width h there (none for h = 0).
void ProbeAt(ScenarioContext& context, const Map& map, float x, float y, float z, float h, uint32_t colour) {
  float px, py, ex, top, bottom;
  map(x, y, z, px, py);
  context.Probe(int(px), int(py), colour, 2);
  if (h == 0) return;
  map(x, y + h, z, ex, top);
  map(x, y - h, z, ex, bottom);
  if (top > bottom) std::swap(top, bottom);
  context.Probe(int(px), int(std::floor(top)) - 2, kBlue, 2);
  context.Probe(int(px), int(std::ceil(bottom)) + 1, kBlue, 2);
}

void ProbeImage(ScenarioContext& context, const Image& image, const Map& map) {
  const float k = image.k;
  ProbeAt(context, map, 2 * k, 5.4f * k, 0, 0, 0xFFFF0000);
  ProbeAt(context, map, 2 * k, 4.8f * k, 0, 0, kBlue);
  ProbeAt(context, map, 6 * k, 5.5f * k, 0, 0.25f * k, 0xFF00FF00);
  ProbeAt(context, map, 6 * k, 3 * k, 1, 0.25f * k, 0xFFFF00FF);
  // Points land on the pixel centre they project into.
  for (float x : {2.0f, 3.0f}) ProbeAt(context, map, x * k, 2 * k, 0, 0, 0xFFFFFFFF);
}

IRenderer::IScene* CameraScene(ScenarioContext& context) {
  IRenderer::IScene* scene = nullptr;
  context.Check(context.renderer->SetClearColor(0, 0, 1) == S_OK, "SetClearColor");
  context.Check(context.renderer->CreateScene(&scene) == S_OK, "CreateScene");
  if (!scene) return nullptr;
  context.Hold(scene);
  context.Check(scene->SetPerspectiveFov(kFovY, kAspect, 1, 100) == S_OK, "SetPerspectiveFov");
  return scene;
}

IRenderer::IVectorImage* MakeImage(ScenarioContext& context, const std::vector<VectorPrimitive>& primitives) {
  IRenderer::IVectorImage* image = nullptr;
  context.Check(context.renderer->CreateVectorImage(uint32_t(primitives.size()), primitives.data(), &image) == S_OK,
                "CreateVectorImage");
  return context.Hold(image);
}

void Add3D(ScenarioContext& context, IRenderer::IScene* scene, IRenderer::IVectorImage* image, const float world[12]) {
  IRenderer::IVectorImageInstance3D* instance = nullptr;
  IUnknown* handle = nullptr;
  context.Check(context.renderer->CreateVectorImageInstance3D(image, &instance) == S_OK, "CreateVectorImageInstance3D");
  if (!context.Hold(instance)) return;
  context.Check(instance->SetTransform(world) == S_OK, "SetTransform");
  context.Check(scene->AddVectorImageInstance3D(instance, &handle) == S_OK, "AddVectorImageInstance3D");
  context.Hold(handle);
}

void Vector3D(ScenarioContext& context) {
  IRenderer::IScene* scene = CameraScene(context);
  const Image image(1);
  IRenderer::IVectorImage* vector = MakeImage(context, image.primitives);
  if (context.misses) return;
  const float world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, -4, -4, -5};
  Add3D(context, scene, vector, world);
  if (!context.RenderFrame(scene)) return;
  ProbeImage(context, image, [](float x, float y, float z, float& px, float& py) {
    const float ys = 1.0f / std::tan(kFovY / 2), xs = ys / kAspect, w = 5 - z;
    px = ((x - 4) * xs / w + 1) * 400.0f;
    py = (1 - (y - 4) * ys / w) * 300.0f;
  });
}

void Vector2D(ScenarioContext& context) {
  IRenderer::IScene* scene = CameraScene(context);
  const Image image(25);
  IRenderer::IVectorImage* vector = MakeImage(context, image.primitives);
  // A grey 3D backdrop filling the view, which the 2D image covers.
  const VectorPoint2D corners[] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
  VectorPrimitive square = {};
  square.kind = 3, square.polygon = {4, corners, 0.5f, 0.5f, 0.5f};
  IRenderer::IVectorImage* backdrop = MakeImage(context, {square});
  if (context.misses) return;
  const float world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -10};
  Add3D(context, scene, backdrop, world);
  IRenderer::IVectorImageInstance2D* instance = nullptr;
  IUnknown* handle = nullptr;
  context.Check(context.renderer->CreateVectorImageInstance2D(vector, &instance) == S_OK, "CreateVectorImageInstance2D");
  if (!context.Hold(instance)) return;
  context.Check(instance->SetPosition(100, 50) == S_OK && instance->SetSize(2) == S_OK, "position and size");
  context.Check(scene->AddVectorImageInstance2D(instance, &handle) == S_OK, "AddVectorImageInstance2D");
  context.Hold(handle);
  const Map map = [](float x, float y, float, float& px, float& py) { px = 100 + 2 * x, py = 50 + 2 * y; };
  // Two cameras: the image stays at the same pixels over the backdrop.
  for (int camera = 0; camera < 2; ++camera) {
    if (camera == 1) context.Check(scene->SetViewLookAt(3, 2, 1, 0, 0, -10, 0, 1, 0) == S_OK, "SetViewLookAt");
    if (!context.RenderFrame(scene)) return;
    float px, py;
    map(2 * 25, 5.4f * 25, 0, px, py);
    context.Probe(int(px), int(py), 0xFFFF0000, 2);
    map(6 * 25, 5.5f * 25, 0, px, py);
    context.Probe(int(px), int(py), 0xFF00FF00, 2);
    context.Probe(int(px), int(py) - 15, 0xFF808080, 2);  // the backdrop beside the 25-pixel band
    map(6 * 25, 3 * 25, 1, px, py);
    context.Probe(int(px), int(py), 0xFFFF00FF, 2);
    for (float x : {2.0f, 3.0f}) {
      map(x * 25, 2 * 25, 0, px, py);
      context.Probe(int(px), int(py), 0xFFFFFFFF, 2);
    }
  }
}

}  // namespace

KVR_SCENARIO("vector3d", Vector3D);
KVR_SCENARIO("vector2d", Vector2D);
