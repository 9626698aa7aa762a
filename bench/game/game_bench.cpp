// The game's costs on this machine's software GL, through the real core and plugins, offscreen:
// start-up (engine, plugins, the 25 resources, the GUI) to the end of the first intro frame, and
// the frame (input, update, draw, present: the time from one update to the next, unpaced) of
// every state, as the median of at least 200 frames: the intro (up to its own end at frame 820),
// the menu, Play at peak particle load (an autopilot that predicts where the ball comes down
// plays until the score passes 65, where sparks come on every even counter value on top of the
// explosions: the autopilot of the game tests) and the pause window over that. The game runs in
// a temporary folder holding links to the data, so nothing is written into the build's output
// folder. Beside each frame's time, its CPU time over all the process's threads (the software
// rasterizer's included): on a machine shared with other work the frame time follows the load, and
// the CPU time shows the work. Run by hand from anywhere: SDL_VIDEODRIVER=offscreen build/bench/game_bench
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "IInputFeed.h"
#include "autopilot.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUpLimit = 40000, kTimedFrames = 300, kIntroFrames = 800;
constexpr uint32_t kEsc = 1;

enum Phase { kIntro, kMenu, kToPeak, kPeak, kPause, kDone };

game* g_game = nullptr;
IUnknown* g_input = nullptr;
IInputFeed* g_feed = nullptr;
Clock::time_point g_start, g_firstFrame, g_lastUpdate;
double g_lastCpuMs = 0;
int g_frames = 0, g_inPhase = 0, g_peakAt = -1;
Phase g_phase = kIntro, g_lastPhase = kIntro;
std::vector<double> g_frameMs[kDone], g_frameCpuMs[kDone];
bool g_left = false, g_right = false, g_space = false, g_esc = false;

void Key(uint32_t code, bool down, bool* state) {
  if (*state == down || !g_feed) return;
  *state = down;
  g_feed->Feed(InputRecord{InputRecord::Key, static_cast<int32_t>(code), 0, 0, down, false});
}

void Steer() {
  Key(game_test::kSpace, true, &g_space);
  const game_test::AutopilotKeys keys = game_test::Autopilot(*g_game);
  Key(game_test::kLeft, keys.left, &g_left);
  Key(game_test::kRight, keys.right, &g_right);
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// Starts a phase's figures again (until the state it measures shows).
void Restart(Phase phase) {
  g_frameMs[phase].clear();
  g_frameCpuMs[phase].clear();
  g_inPhase = 1;
}

void Enter(Phase phase) {
  g_phase = phase;
  g_inPhase = 0;
}

void OnCreate() {
  g_game = new game;
  g_game->ChangeState(STATE_INTRO);
}
// The plugins close when the loop ends: let go of the input plugin before.
void OnDestroy() {
  delete g_game;
  g_game = nullptr;
  if (g_feed) g_feed->Release();
  if (g_input) g_input->Release();
  g_feed = nullptr, g_input = nullptr;
}
void OnUpdate() {
  if (!g_game) return;
  // The frame that ended here belongs to the phase it ran in.
  const Clock::time_point now = Clock::now();
  const double cpu = ProcessCpuMs();
  if (g_frames > 1) {
    g_frameMs[g_lastPhase].push_back(std::chrono::duration<double, std::milli>(now - g_lastUpdate).count());
    g_frameCpuMs[g_lastPhase].push_back(cpu - g_lastCpuMs);
  }
  g_lastUpdate = now;
  g_lastCpuMs = cpu;
  ++g_frames;
  ++g_inPhase;
  switch (g_phase) {
    case kIntro:
      if (g_inPhase > kIntroFrames) Enter(kMenu);  // the intro ends itself at 820
      break;
    case kMenu:
      if (g_game->State() != STATE_MENU) Restart(kMenu);
      if (g_inPhase > kTimedFrames) {
        g_game->ChangeState(STATE_PLAY);
        Enter(kToPeak);
      }
      break;
    case kToPeak:
      Steer();
      if (g_game->Score() > 65) {
        g_peakAt = g_frames;
        Enter(kPeak);
      }
      if (g_inPhase > kWarmUpLimit) g_engine->Quit();
      break;
    case kPeak:
      Steer();
      if (g_inPhase > kTimedFrames) {
        Key(kEsc, true, &g_esc);
        Enter(kPause);
      }
      break;
    case kPause:
      Key(kEsc, false, &g_esc);
      if (!g_game->Paused()) Restart(kPause);
      if (g_inPhase > kTimedFrames) {
        Enter(kDone);
        g_engine->Quit();
      }
      break;
    case kDone: break;
  }
  g_lastPhase = g_phase;
  g_game->Update();
}
void OnDraw() {
  if (!g_game) return;
  g_game->Draw();
  if (g_frames == 1) g_firstFrame = Clock::now();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A folder of its own with links to what the game reads; removed at exit.
std::string GameFolder() {
  namespace fs = std::filesystem;
  static const std::string dir = [] {
    const fs::path p = fs::temp_directory_path() / ("kvr_game_bench_" + std::to_string(getpid()));
    fs::create_directories(p);
    for (const char* item : {"data.zip", "sound"}) fs::create_symlink(fs::path(KVR_BIN_DIR) / item, p / item);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(GameFolder(), ignored);
    });
    return p.string();
  }();
  return dir;
}

void GameRun(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("KVR_MSGBOX", "no", 1);
  setenv("KVR_FRAME_MS", "0", 1);
  setenv("KVR_TICK_MS", "33", 1);
  setenv("KVR_PLUGIN_DIR", KVR_BIN_DIR, 1);
  if (chdir(GameFolder().c_str()) != 0) {
    state.SkipWithError("cannot enter a folder for the game");
    return;
  }
  for (auto _ : state) {
    g_start = Clock::now();
    if (FAILED(GetEngine(&g_engine)) || !g_engine) {
      state.SkipWithError("no engine");
      return;
    }
    g_engine->SetCallback(ENGINE_CALLBACK_CREATE, OnCreate);
    g_engine->SetCallback(ENGINE_CALLBACK_DESTROY, OnDestroy);
    g_engine->SetCallback(ENGINE_CALLBACK_UPDATE, OnUpdate);
    g_engine->SetCallback(ENGINE_CALLBACK_DRAW, OnDraw);
    RenderSettings settings{800, 600, 32, 0, 0, 1};
    if (FAILED(g_engine->Initialize(0, "game_bench", settings, 33, "game_bench.log", 1))) {
      state.SkipWithError("the engine did not start");
      return;
    }
    void* input = nullptr;
    g_engine->GetPlugin(&input, PLUGIN_KIND_INPUT, 0);
    g_input = static_cast<IUnknown*>(input);
    void* feed = nullptr;
    if (g_input) g_input->QueryInterface(IID_IInputFeed, &feed);
    g_feed = static_cast<IInputFeed*>(feed);
    g_engine->Run();
    g_engine->Release();
    g_engine = nullptr;
    const double startup = std::chrono::duration<double>(g_firstFrame - g_start).count();
    state.SetIterationTime(startup);
    state.counters["startup_to_first_intro_frame_ms"] = startup * 1000.0;
    if (g_peakAt < 0 || g_phase != kDone) {
      state.SkipWithError("the autopilot did not pass score 65");
      return;
    }
    state.counters["frames_to_peak"] = g_peakAt;
    state.counters["intro_frame_ms"] = Median(g_frameMs[kIntro]);
    state.counters["menu_frame_ms"] = Median(g_frameMs[kMenu]);
    state.counters["play_frame_ms_at_peak"] = Median(g_frameMs[kPeak]);
    state.counters["pause_frame_ms"] = Median(g_frameMs[kPause]);
    state.counters["intro_cpu_ms"] = Median(g_frameCpuMs[kIntro]);
    state.counters["menu_cpu_ms"] = Median(g_frameCpuMs[kMenu]);
    state.counters["play_cpu_ms_at_peak"] = Median(g_frameCpuMs[kPeak]);
    state.counters["pause_cpu_ms"] = Median(g_frameCpuMs[kPause]);
    state.counters["max_of_states_ms"] =
        std::max({Median(g_frameMs[kIntro]), Median(g_frameMs[kMenu]), Median(g_frameMs[kPeak]), Median(g_frameMs[kPause])});
  }
}

}  // namespace

// One run: the engine starts once per process.
BENCHMARK(GameRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
