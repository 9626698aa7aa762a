// 1, 10 and 100 emitter nodes of the volume test effect in a scene manager, stepped and drawn
// each frame (its Update, which steps the nodes and turns their particles into billboards for
// the renderer scene, and its Render) over the effect's whole life at 50 frames a second; the
// peer is the same effect in as many 2D emitters through the 2D manager (Update and Draw) in the
// same run. Both share the particle library and the bridge; the renderer double only counts.
// Reports ms per frame, particles (billboards or sprite cells) per ms and the 3D/2D ratio of
// particles per ms. Run by hand: build/bench/particles3d_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <IEmitter2D.h>
#include <IManager2D.h>
#include <ISceneManagerFactory.h>

#include "doubles.h"
#include "plugin_entry.h"
#include "volume_effect.h"

namespace {

using GlowTools::VolumeEffect;

constexpr float kTick = 0.02f;
// The effect's life from its first update to its last particle, in frames.
const int kFrames = static_cast<int>((VolumeEffect::kEmitSeconds + VolumeEffect::kLifeSeconds) / kTick) + 1;

doubles::FakeLogger g_logger;
doubles::FakeFileSystem g_files;
doubles::FakeRenderer g_renderer;
doubles::FakeCore g_core;
ISceneManagerFactory* g_factory = nullptr;

void Start() {
  g_renderer.countOnly = true;
  g_factory = doubles::StartScenesPlugin(g_core, g_renderer, g_files, g_logger);
  const std::vector<uint8_t> bytes = GlowTools::WriteGlowFile(GlowTools::VolumeTestEffect());
  g_files.files[VolumeEffect::kFileName] = std::string(bytes.begin(), bytes.end());
  IResourceManager* resources = nullptr;
  g_factory->GetResourceManager(&resources);
  resources->Load(VolumeEffect::kFileName, "volume", nullptr);
}

struct Run {
  double seconds = 1e30;
  uint64_t particles = 0;
};

// The best of five runs of the work; the particles are those of one run.
Run Best(const std::function<uint64_t(double*)>& work) {
  Run best;
  for (int i = 0; i < 5; ++i) {
    double seconds = 0.0;
    const uint64_t particles = work(&seconds);
    if (seconds < best.seconds) best = {seconds, particles};
  }
  return best;
}

uint64_t Scene3D(int count, double* seconds) {
  ISceneManager* scene = nullptr;
  g_factory->CreateScene("bench", &scene);
  ICameraSceneNode* camera = nullptr;
  scene->CreateCamera("eye", &camera);
  scene->SetActiveCamera(camera);
  camera->Release();
  for (int i = 0; i < count; ++i) {
    IEmitter3DSceneNode* node = nullptr;
    scene->CreateEmitter3DNode(("e" + std::to_string(i)).c_str(), "volume", &node);
    const KVR_Scenes::Vector4 at(float(i % 10) * 2.0f, float(i / 10) * 2.0f, -10.0f, 1.0f);
    node->SetPosition(&at);
    node->SetVisible(true);
    node->Release();
  }
  IRenderer::IScene* rendererScene = nullptr;
  scene->GetRendererScene(&rendererScene);
  auto* counted = dynamic_cast<doubles::FakeScene*>(rendererScene);
  const uint64_t before = counted->particlesSet;
  const auto t0 = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kFrames; ++frame) {
    scene->Update(kTick);
    scene->Render();
  }
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const uint64_t particles = counted->particlesSet - before;
  rendererScene->Release();
  g_factory->UnloadScene("bench", false, true);
  scene->Release();
  return particles;
}

uint64_t Manager2D(int count, double* seconds) {
  IManager2D* manager = nullptr;
  g_factory->GetManager2D(&manager);
  std::vector<IEmitter2D*> emitters;
  for (int i = 0; i < count; ++i) {
    IEmitter2D* emitter = nullptr;
    manager->CreateParticleEmitter(("e" + std::to_string(i)).c_str(), "volume", &emitter);
    emitter->SetPositionXY(40 * (i % 10) + 20, 40 * (i / 10) + 20);
    emitter->SetSpeed(1.0f);
    emitters.push_back(emitter);
  }
  const int64_t before = g_renderer.spritesDrawn;
  const auto t0 = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kFrames; ++frame) {
    manager->Update(kTick);
    manager->Draw(nullptr);
  }
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const uint64_t particles = static_cast<uint64_t>(g_renderer.spritesDrawn - before);
  for (IEmitter2D* emitter : emitters) {
    emitter->DetachFromParent();
    emitter->Release();
  }
  return particles;
}

}  // namespace

int main() {
  Start();
  std::printf("%d frames of %.0f ms over the effect's life; best of 5 runs\n", kFrames, kTick * 1000.0f);
  std::printf("%-6s %12s %14s %12s %14s %8s\n", "nodes", "3D ms/frame", "3D particles/ms", "2D ms/frame",
              "2D particles/ms", "ratio");
  for (int count : {1, 10, 100}) {
    const Run three = Best([&](double* s) { return Scene3D(count, s); });
    const Run two = Best([&](double* s) { return Manager2D(count, s); });
    const double ms3 = three.seconds * 1000.0, ms2 = two.seconds * 1000.0;
    const double rate3 = three.particles / ms3, rate2 = two.particles / ms2;
    std::printf("%-6d %12.4f %14.0f %12.4f %14.0f %8.2f\n", count, ms3 / kFrames, rate3, ms2 / kFrames, rate2,
                rate3 / rate2);
  }
  KVR_Scenes::ScenesPluginClose();
  return 0;
}
