// 60 live 2D emitters, ten of each of the game's effects at the game's speeds, places and scales,
// restarted whenever one runs empty so that none leaves: the CPU cost of one frame's
// Manager2D::Update (emitter stepping, then the tree walk that turns their particles into the
// frame queue through the particle bridge). Baseline: the same effects' instances stepped and
// rendered into a recording device that keeps nothing, without the 2D manager and the bridge.
#include <benchmark/benchmark.h>

#include <IEmitter2D.h>
#include <IManager2D.h>
#include <ISceneManagerFactory.h>

#include "2D/Emitter2D.h"
#include "2D/Manager2D.h"
#include "doubles.h"
#include "game_effects.h"
#include "memory_stream.h"
#include "plugin_entry.h"
#include "recording_device.h"

namespace {

constexpr int kPerEffect = 10;

std::string Path(const GlowTools::GameEffect& effect) { return "data.zip;" + effect.fileName; }

struct Plugin {
  doubles::FakeLogger logger;
  doubles::FakeFileSystem fileSystem;
  doubles::FakeRenderer renderer;
  doubles::FakeCore core;
  IManager2D* manager = nullptr;
  std::vector<KVR_Scenes::Emitter2D*> emitters;

  Plugin() {
    core.renderer = &renderer;
    core.fileSystem = &fileSystem;
    void* main = nullptr;
    KVR_Scenes::ScenesPluginCreate(&main);
    auto* factory = static_cast<ISceneManagerFactory*>(main);
    factory->SetCore(&core);
    factory->SetLogger(&logger);
    KVR_Scenes::ScenesPluginPostInit();
    IResourceManager* resources = nullptr;
    factory->GetResourceManager(&resources);
    factory->GetManager2D(&manager);
    int n = 0;
    for (const GlowTools::GameEffect& effect : GlowTools::GameEffects()) {
      const std::vector<uint8_t> bytes = GlowTools::WriteGlowFile(effect.file);
      fileSystem.files[Path(effect)] = std::string(bytes.begin(), bytes.end());
      resources->Load(Path(effect).c_str(), effect.fileName.c_str(), nullptr);
      for (int i = 0; i < kPerEffect; ++i, ++n) {
        IEmitter2D* emitter = nullptr;
        manager->CreateParticleEmitter(("e" + std::to_string(n)).c_str(), effect.fileName.c_str(), &emitter);
        emitter->SetPositionXY(int(effect.x) + 7 * i, int(effect.y));
        emitter->SetScale(effect.scale);
        emitter->SetSpeed(effect.speed);
        emitters.push_back(dynamic_cast<KVR_Scenes::Emitter2D*>(emitter));
        // Staggered, so the one-shot effects are at every stage of their lives.
        for (int k = 0; k < 7 * i; ++k) Frame();
      }
    }
    for (int k = 0; k < 100; ++k) Frame();
  }
  ~Plugin() {
    for (KVR_Scenes::Emitter2D* emitter : emitters) emitter->Release();
    KVR_Scenes::ScenesPluginClose();
  }
  void Frame() {
    for (KVR_Scenes::Emitter2D* emitter : emitters)
      if (emitter->GetIdleTime() > 0.0f) emitter->Restart();
    manager->Update(1.0f);
  }
};

void BM_Manager2DUpdate60Emitters(benchmark::State& state) {
  Plugin plugin;
  size_t quads = 0;
  for (auto _ : state) {
    plugin.Frame();
    quads += KVR_Scenes::Manager2D::GetInstance()->QueuedFrames().size();
  }
  state.counters["quads_per_frame"] = double(quads) / double(state.iterations());
}
BENCHMARK(BM_Manager2DUpdate60Emitters)->Unit(benchmark::kMicrosecond);

// The library alone: the same emitters, their clocks kept by hand, rendered into a device that
// records nothing.
void BM_LibraryOnly60Emitters(benchmark::State& state) {
  GlowTools::RecordingDevice device;
  device.keepVertices = false;
  device.recordCalls = false;
  GlowParticles::IGlowParticleLibrary* library = CreateParticleLibrary(0x10109);
  library->SetDevice(&device);
  struct Running {
    GlowParticles::IGlowParticleEmitter* instance;
    GlowTools::GameEffect effect;
    float x;
    float time;
  };
  std::vector<GlowParticles::IGlowFile*> files;
  std::vector<Running> running;
  running.reserve(6 * kPerEffect);
  const auto frame = [&] {
    for (Running& r : running) r.instance->MoveParticles(r.time, r.effect.speed);
    for (Running& r : running) {
      r.instance->Update(r.time, r.effect.speed, r.x, r.effect.y, 0.0f, true);
      if (r.instance->HasParticles())
        r.time += r.effect.speed;
      else
        r.instance->ClearParticles(), r.time = 0.0f;
    }
    device.ClearDraws();
    int quads = 0;
    for (Running& r : running) quads += r.instance->RenderAll();
    return quads;
  };
  for (const GlowTools::GameEffect& effect : GlowTools::GameEffects()) {
    GlowTools::MemoryStream stream(GlowTools::WriteGlowFile(effect.file));
    files.push_back(library->LoadGlowFile(&stream));
    files.back()->CreateDeviceObjects();
    for (int i = 0; i < kPerEffect; ++i) {
      running.push_back(
          {files.back()->CreateEmitter(effect.templateName.c_str()), effect, effect.x + 7.0f * float(i), 0.0f});
      running.back().instance->SetScale(effect.scale);
      for (int k = 0; k < 7 * i; ++k) frame();
    }
  }
  for (int k = 0; k < 100; ++k) frame();
  size_t quads = 0;
  for (auto _ : state) quads += size_t(frame());
  state.counters["quads_per_frame"] = double(quads) / double(state.iterations());
  for (Running& r : running) delete r.instance;
  for (GlowParticles::IGlowFile* file : files) {
    file->DestroyDeviceObjects();
    delete file;
  }
  library->DestroyDeviceObjects();
  DestroyParticleLibrary(library);
}
BENCHMARK(BM_LibraryOnly60Emitters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
