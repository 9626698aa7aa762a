// CPU time of the GUI with 10 windows of 10 buttons each (the default skin, no font): one mouse
// move raised as the input plugin raises it and routed to every window, its buttons and the 2D
// manager; and one IKVRGUIManager::Draw. The moves alternate between a button of the front
// window and empty space, so hover changes (enter and leave handlers, button looks) are included.
// And filling a list box: 1 000 or 10 000 IKVRGUIListBox::InsertItem calls with the GUI font set,
// then one draw, counting the font's MeasureText calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <IKVRGUIListBox.h>
#include <IKVRGUIManager.h>
#include <ISceneManagerFactory.h>

#include "doubles.h"
#include "ff_fixtures.h"
#include "plugin_entry.h"

namespace {

class CountingRenderer : public doubles::FakeRenderer {
 public:
  HRESULT DrawPolygons(uint32_t, const Vertex2D*, const uint8_t*, bool, const Rect*) override { return Count(); }
  HRESULT DrawLines(uint32_t, const Vertex2D*, const uint32_t*, bool, bool, const Rect*) override { return Count(); }
  HRESULT DrawText(uint32_t, const Text2DRecord*, const Rect*) override { return Count(); }
  HRESULT DrawSprites(uint32_t, const SpriteFrameRecord*, const Rect*) override { return Count(); }
  int64_t calls = 0;

 private:
  HRESULT Count() {
    ++calls;
    return S_OK;
  }
};

// The scenes plugin against the doubles with the windows built (or a font set instead); closed
// when it goes.
class Gui {
 public:
  explicit Gui(bool windows = true) {
    core.renderer = &renderer;
    core.fileSystem = &fileSystem;
    core.input = &input;
    void* main = nullptr;
    KVR_Scenes::ScenesPluginCreate(&main);
    auto* factory = static_cast<ISceneManagerFactory*>(main);
    factory->SetCore(&core);
    factory->SetLogger(&logger);
    ok = SUCCEEDED(KVR_Scenes::ScenesPluginPostInit()) && SUCCEEDED(factory->GetGUIManager(&gui));
    if (!ok) return;
    if (!windows) {
      IResourceManager* resources = nullptr;
      fileSystem.files["data.zip;font.kft"] = ff_fixtures::UniformKft(8, 16);
      ok = SUCCEEDED(factory->GetResourceManager(&resources)) &&
           SUCCEEDED(resources->Load("data.zip;font.kft", "fnt", nullptr)) && SUCCEEDED(gui->SetFont("fnt"));
      return;
    }
    for (int w = 0; w < 10; ++w) {
      const KVR_Scenes::Rect windowRect(20 + 40 * w, 20 + 30 * w, 320 + 40 * w, 300 + 30 * w);
      IKVRGUIWindow* window = nullptr;
      gui->CreateWindow(("win" + std::to_string(w)).c_str(), &windowRect, &window);
      for (int b = 0; b < 10; ++b) {
        const KVR_Scenes::Rect buttonRect(10 + 140 * (b % 2), 35 + 45 * (b / 2), 130 + 140 * (b % 2), 70 + 45 * (b / 2));
        IKVRGUIButton* button = nullptr;
        gui->CreateButton(("win" + std::to_string(w) + "_btn" + std::to_string(b)).c_str(), &buttonRect, &button);
        window->Include(button);
        button->Release();
      }
      window->Release();
    }
    gui->Update(1.0f);
  }
  ~Gui() { KVR_Scenes::ScenesPluginClose(); }

  doubles::FakeLogger logger;
  doubles::FakeFileSystem fileSystem;
  doubles::FakeInputSystem input;
  CountingRenderer renderer;
  doubles::FakeCore core;
  IKVRGUIManager* gui = nullptr;
  bool ok = false;
};

void MouseMoveDispatch(benchmark::State& state) {
  Gui gui;
  if (!gui.ok) {
    state.SkipWithError("the scenes plugin did not start");
    return;
  }
  // The front window is win0 at (20, 20): its first button spans (30, 55)-(150, 90).
  const int32_t xs[2] = {80, 780}, ys[2] = {70, 590};
  int i = 0;
  for (auto _ : state) {
    const int next = i ^ 1;
    doubles::RaiseMouseMove(xs[next], ys[next], xs[next] - xs[i], ys[next] - ys[i], false);
    i = next;
  }
}
BENCHMARK(MouseMoveDispatch);

void Draw(benchmark::State& state) {
  Gui gui;
  if (!gui.ok) {
    state.SkipWithError("the scenes plugin did not start");
    return;
  }
  for (auto _ : state) gui.gui->Draw();
  state.counters["renderer calls"] =
      benchmark::Counter(static_cast<double>(gui.renderer.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(Draw);

void FillListBox(benchmark::State& state) {
  Gui gui(false);
  if (!gui.ok) {
    state.SkipWithError("the scenes plugin did not start");
    return;
  }
  const int64_t count = state.range(0);
  std::vector<std::string> texts;
  for (int64_t i = 0; i < count; ++i) texts.push_back("item " + std::to_string(i + 1));
  const KVR_Scenes::Rect rect(100, 100, 300, 300);
  int64_t measured = 0, run = 0;
  for (auto _ : state) {
    IKVRGUIListBox* box = nullptr;
    gui.gui->CreateListBox(("lb" + std::to_string(run++)).c_str(), &rect, &box);
    const int64_t before = doubles::g_measureTextCalls;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : texts) box->InsertItem(text.c_str(), -1);
    box->Draw();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    measured += doubles::g_measureTextCalls - before;
    box->Free();  // the list box goes at the update, outside the time taken
    box->Release();
    gui.gui->Update(1.0f);
  }
  state.counters["MeasureText calls"] = benchmark::Counter(static_cast<double>(measured), benchmark::Counter::kAvgIterations);
}
BENCHMARK(FillListBox)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
