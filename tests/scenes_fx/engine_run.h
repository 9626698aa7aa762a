// The real core with every plugin, offscreen, for the particle tests: a folder of its own holding
// the test's "data.zip", the frames run with the 2D manager updated and drawn each frame, an
// optional screenshot and the core's log.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <IEmitter2D.h>
#include <IEngine.h>
#include <IManager2D.h>
#include <ISceneManagerFactory.h>

#include "ff_fixtures.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace fx_e2e {

struct Hooks {
  IManager2D* manager = nullptr;
  int frame = 0;
  std::function<void(int frame)> beforeUpdate;  // frames count from 1
  std::function<void()> beforeClose;            // in the destroy callback, while the plugins still run
};
inline Hooks g_hooks;

inline void Update() {
  ++g_hooks.frame;
  if (g_hooks.beforeUpdate) g_hooks.beforeUpdate(g_hooks.frame);
  g_hooks.manager->Update(1.0f);
}
inline void Draw() { g_hooks.manager->Draw(nullptr); }
inline void Destroy() {
  if (g_hooks.beforeClose) g_hooks.beforeClose();
}

class EngineRun {
 public:
  // Works in the folder `name` below the current one, with data.zip holding the entries. Run
  // plays the frames, with a screenshot of the last one when a path is given.
  EngineRun(const std::string& name, const std::vector<ff_fixtures::ZipEntry>& entries, int frames = 1,
            const std::string& screenshot = "") {
    home_ = std::filesystem::current_path();
    // Each run logs to a file of its own: ctest runs the tests of this binary side by side.
    logPath_ = std::string(KVR_TEST_LOG_DIR "/") + name + ".log";
    std::filesystem::remove_all(name);
    std::filesystem::create_directory(name);
    std::filesystem::current_path(name);
    ok_ = ff_fixtures::WriteZip("data.zip", entries);
    // The core reads its switches when it is initialised.
    setenv("KVR_FRAMES", std::to_string(frames).c_str(), 1);
    setenv("KVR_FRAME_MS", "0", 1);
    if (!screenshot.empty()) setenv("KVR_SCREENSHOT", (std::to_string(frames) + ":" + screenshot).c_str(), 1);
    const RenderSettings settings = {800, 600, 32, 0, 0, 1};
    void* plugin = nullptr;
    ok_ = ok_ && SUCCEEDED(GetEngine(&engine_)) &&
          engine_->Initialize(0, name.c_str(), settings, 33, logPath_.c_str(), 0) >= 0 &&
          SUCCEEDED(engine_->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0));
    factory = static_cast<ISceneManagerFactory*>(plugin);
    ok_ = ok_ && SUCCEEDED(factory->GetResourceManager(&resources)) && SUCCEEDED(factory->GetManager2D(&manager));
    g_hooks = Hooks{};
    g_hooks.manager = manager;
    unsetenv("KVR_FRAMES");
    unsetenv("KVR_FRAME_MS");
    unsetenv("KVR_SCREENSHOT");
  }
  ~EngineRun() {
    Close();
    g_hooks = Hooks{};
    std::filesystem::current_path(home_);
  }
  bool Ok() const { return ok_; }

  // Runs the frames, each updating and drawing the 2D manager. The plugins are closed when it
  // returns.
  void Run() {
    engine_->SetCallback(ENGINE_CALLBACK_UPDATE, Update);
    engine_->SetCallback(ENGINE_CALLBACK_DRAW, Draw);
    engine_->SetCallback(ENGINE_CALLBACK_DESTROY, Destroy);
    EXPECT_GE(engine_->Run(), 0);
  }
  void Close() {
    if (engine_ != nullptr) engine_->Release();
    engine_ = nullptr;
  }
  // The core's log so far (complete once closed).
  std::string Log() const {
    std::ifstream in(logPath_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ISceneManagerFactory* factory = nullptr;
  IResourceManager* resources = nullptr;
  IManager2D* manager = nullptr;

 private:
  std::filesystem::path home_;
  std::string logPath_;
  IEngine* engine_ = nullptr;
  bool ok_ = false;
};

}  // namespace fx_e2e
