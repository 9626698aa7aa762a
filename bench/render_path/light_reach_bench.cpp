// Point lights by what their range reaches, through the real core (offscreen, 800x600), each
// frame read back so the GL work is finished:
// - far lights: 2 boxes under 1 light, against the same with 1,000 further point lights of range
//   1 placed outside the view (they reach nothing drawn, so they cost no pass);
// - tenth lights: a ground filling the screen and 2 boxes under 100 point lights whose ranges
//   each cover a tenth of the screen (scissored passes), against the same lights with ranges
//   that cover all of it (100 full-screen passes).
// Prints per row the ratio of the second frame time to the first, median and spread over
// KVR_BENCH_RUNS runs (default 5), the configurations interleaved:
// SDL_VIDEODRIVER=offscreen build/bench/light_reach_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench_core.h"

namespace {

using namespace bench_core;

const float kWhite[3] = {1, 1, 1}, kDim[3] = {0.05f, 0.04f, 0.03f};

// A scene of one configuration; its objects are released with it.
struct Scene {
  explicit Scene(Core& c) : core(c), renderer(c.renderer) {
    renderer->CreateScene(&scene);
    // Looking down on the x-z plane, 10 pixels a unit.
    scene->SetViewLookAt(0, 50, 0, 0, 0, 0, 0, 0, -1);
    scene->SetOrtho(80, 60, 1, 100);
    renderer->CreateStandardMaterial(&material);
    material->SetLightingModel(1);
    mesh = MakeCube(renderer);
  }
  ~Scene() {
    for (IUnknown* h : handles) h->Release();
    for (IUnknown* o : objects) o->Release();
    mesh->Release();
    material->Release();
    scene->Release();
  }
  void Box(float x, float z, float sx, float sy, float sz) {
    IRenderer::IInstance* instance = nullptr;
    renderer->CreateInstance(mesh, &instance);
    instance->SetMaterial(material);
    const float world[12] = {sx, 0, 0, 0, sy, 0, 0, 0, sz, x, sy / 2, z};
    instance->SetTransform(world);
    objects.push_back(instance);
    handles.push_back(nullptr);
    scene->AddInstance(instance, &handles.back());
  }
  void Light(LightType type, float x, float y, float z, float range, const float* diffuse) {
    IRenderer::ILightSource* light = nullptr;
    renderer->CreateLightSource(&light);
    light->SetType(type);
    const float position[3] = {x, y, z}, direction[3] = {-0.3f, -1, -0.2f};
    light->SetPosition(position);
    light->SetDirection(direction);
    light->SetRange(range);
    light->SetConstantAttenuation(1);
    light->SetDiffuse(diffuse);
    objects.push_back(light);
    handles.push_back(nullptr);
    scene->AddLight(light, &handles.back());
  }
  // Seconds a frame over `frames` frames, after the build and a warm-up frame.
  double FrameSeconds(int frames) {
    for (int i = 0; i < 2; ++i) {
      renderer->RenderScene(scene);
      core.Finish();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
      renderer->RenderScene(scene);
      core.Finish();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
  }

  Core& core;
  IRenderer* renderer;
  IRenderer::IScene* scene = nullptr;
  IRenderer::IStandardMaterial* material = nullptr;
  IRenderer::IMesh* mesh = nullptr;
  std::vector<IUnknown*> objects, handles;
};

void TwoBoxes(Scene& s) {
  s.Box(-5, 0, 4, 4, 4);
  s.Box(5, 0, 4, 4, 4);
  s.Light(LIGHT_TYPE_DIRECTIONAL, 0, 0, 0, 1e30f, kWhite);
}

void FarLights(Scene& s) {
  TwoBoxes(s);
  for (int i = 0; i < 1000; ++i)
    s.Light(LIGHT_TYPE_POINT, 100.0f + float(i % 40) * 3, 1, float(i / 40) * 3 - 36, 1, kWhite);
}

// 100 point lights on a 10 x 10 grid over the ground; a range of 11 puts each in a rectangle of
// about 220 x 220 pixels, a tenth of the screen.
void GridLights(Scene& s, float range) {
  s.Box(0, 0, 80, 0.2f, 60);
  s.Box(-5, 0, 4, 4, 4);
  s.Box(5, 0, 4, 4, 4);
  for (int i = 0; i < 100; ++i)
    s.Light(LIGHT_TYPE_POINT, -36 + float(i % 10) * 8, 1, -27 + float(i / 10) * 6, range, kDim);
}

struct Row {
  const char* name;
  std::function<void(Scene&)> first, second;
  int frames;
  std::vector<double> ratios;
};

}  // namespace

int main() {
  Core core;
  if (!core.Start("light reach bench", "light_reach_bench.log")) {
    std::fprintf(stderr, "no renderer\n");
    return 1;
  }
  const char* runsText = std::getenv("KVR_BENCH_RUNS");
  const int runs = runsText ? std::max(1, std::atoi(runsText)) : 5;
  std::vector<Row> rows = {
      {"1000 far point lights / 1 light, 2 boxes", TwoBoxes, FarLights, 40, {}},
      {"100 tenth-screen point lights / 100 full-screen", [](Scene& s) { GridLights(s, 1e4f); },
       [](Scene& s) { GridLights(s, 11); }, 5, {}},
  };
  for (int run = 0; run < runs; ++run)
    for (Row& row : rows) {
      double first, second;
      {
        Scene s(core);
        row.first(s);
        first = s.FrameSeconds(row.frames);
      }
      {
        Scene s(core);
        row.second(s);
        second = s.FrameSeconds(row.frames);
      }
      row.ratios.push_back(second / first);
      std::printf("run %d: %s: %.3f ms / %.3f ms\n", run, row.name, second * 1e3, first * 1e3);
    }
  for (Row& row : rows) {
    std::sort(row.ratios.begin(), row.ratios.end());
    std::printf("%s: ratio %.3f (median of %d, %.3f to %.3f)\n", row.name, row.ratios[row.ratios.size() / 2], runs,
                row.ratios.front(), row.ratios.back());
  }
  return 0;
}
