// CPU time of one 2D frame: Manager2D::Update(1.0) then Draw, with N animated sprites of one
// 4 x 2 sheet attached to the manager. The renderer double counts DrawSprites calls and records
// without copying them; the counters give both per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include <IKVRSprite.h>
#include <ISceneManagerFactory.h>

#include "TextureManager.h"
#include "doubles.h"
#include "plugin_entry.h"

namespace {

// Stands in for the renderer and only counts: the frame records and rectangles passed in are never
// read.
class CountingRenderer : public doubles::FakeRenderer {
 public:
  HRESULT DrawSprites(uint32_t count, const SpriteFrameRecord*, const Rect*) override {
    ++calls;
    // Adds each call's record count, so records per call is records divided by calls.
    records += count;
    return S_OK;
  }
  // Running totals over the whole benchmark; ManagerFrame divides them by the iteration count
  // afterwards.
  int64_t calls = 0, records = 0;
};

void ManagerFrame(benchmark::State& state) {
  doubles::FakeLogger logger;
  doubles::FakeFileSystem fileSystem;
  CountingRenderer renderer;
  doubles::FakeCore core;
  core.renderer = &renderer;
  core.fileSystem = &fileSystem;
  void* main = nullptr;
  KVR_Scenes::ScenesPluginCreate(&main);
  ISceneManagerFactory* factory = static_cast<ISceneManagerFactory*>(main);
  factory->SetCore(&core);
  factory->SetLogger(&logger);
  // Runs after the core and logger are set on the factory; if start-up fails, the benchmark is
  // skipped before any texture or sprite exists.
  if (FAILED(KVR_Scenes::ScenesPluginPostInit())) {
    state.SkipWithError("the scenes plugin did not start");
    return;
  }
  // 256 x 128 opaque white RGBA pixels, 4 bytes each.
  std::vector<uint8_t> pixels(256 * 128 * 4, 0xFF);
  KVR_Scenes::TextureManager::GetInstance()->CreateFromPixels(pixels.data(), 256, 128, "sheet");
  IManager2D* manager = nullptr;
  factory->GetManager2D(&manager);

  const int count = static_cast<int>(state.range(0));
  std::vector<IKVRSprite*> sprites;
  for (int i = 0; i < count; ++i) {
    IKVRSprite* sprite = nullptr;
    manager->CreateSprite(("sprite" + std::to_string(i)).c_str(), &sprite);
    sprite->SetTexture("sheet", 4, 2);
    // Spreads the sprites over x 0..735 and y 0..535; for example, i = 20 gives (740 % 736, 1060 %
    // 536) = (4, 524).
    sprite->SetPositionXY((i * 37) % 736, (i * 53) % 536);
    sprite->SetAnimationSpeed(0.25f);
    sprites.push_back(sprite);
  }

  for (auto _ : state) {
    manager->Update(1.0f);
    manager->Draw(nullptr);
  }
  const double frames = static_cast<double>(state.iterations());
  // For example, 2000 calls over 1000 iterations reports 2 calls a frame.
  state.counters["draw_calls_per_frame"] = static_cast<double>(renderer.calls) / frames;
  state.counters["records_per_frame"] = static_cast<double>(renderer.records) / frames;

  // Each sprite is freed and released before the plugin closes.
  for (IKVRSprite* sprite : sprites) {
    sprite->Free();
    sprite->Release();
  }
  KVR_Scenes::ScenesPluginClose();
}

BENCHMARK(ManagerFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
