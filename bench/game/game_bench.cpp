// The game's costs on this machine's software GL, through the real core and plugins, offscreen:
// start-up (engine, plugins, the 25 resources, the GUI) to the end of the first intro frame, and
// the frame (input, update, draw, present) in Play at peak particle load: an autopilot that
// predicts where the ball comes down plays until the score passes 65, where sparks come on every
// even counter value on top of the explosions (the autopilot of the game tests), then 600 frames are timed. Run by hand from
// anywhere: SDL_VIDEODRIVER=offscreen build/bench/game_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "IInputFeed.h"
#include "autopilot.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUpLimit = 40000, kTimedFrames = 600;

game* g_game = nullptr;
IUnknown* g_input = nullptr;
IInputFeed* g_feed = nullptr;
Clock::time_point g_start, g_firstFrame, g_timedStart, g_timedEnd;
int g_frames = 0, g_timed = 0, g_peakAt = -1;
bool g_left = false, g_right = false, g_space = false;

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
  ++g_frames;
  if (g_frames == 2) g_game->ChangeState(STATE_PLAY);
  if (g_frames >= 2) Steer();
  if (g_peakAt < 0 && g_game->Score() > 65) {
    g_peakAt = g_frames;
    g_timedStart = Clock::now();
  }
  if (g_peakAt >= 0 && ++g_timed == kTimedFrames) {
    g_timedEnd = Clock::now();
    g_engine->Quit();
  }
  if (g_frames > kWarmUpLimit && g_peakAt < 0) g_engine->Quit();
  g_game->Update();
}
void OnDraw() {
  if (!g_game) return;
  g_game->Draw();
  if (g_frames == 1) g_firstFrame = Clock::now();
}

void GameRun(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("KVR_MSGBOX", "no", 1);
  setenv("KVR_FRAME_MS", "0", 1);
  setenv("KVR_TICK_MS", "33", 1);
  setenv("KVR_PLUGIN_DIR", KVR_BIN_DIR, 1);
  if (chdir(KVR_BIN_DIR) != 0) {
    state.SkipWithError("cannot enter the game's folder");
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
    if (g_peakAt < 0) {
      state.SkipWithError("the autopilot did not pass score 65");
      return;
    }
    state.counters["frames_to_peak"] = g_peakAt;
    state.counters["play_frame_ms_at_peak"] =
        std::chrono::duration<double, std::milli>(g_timedEnd - g_timedStart).count() / (kTimedFrames - 1);
  }
}

}  // namespace

// One run: the engine starts once per process.
BENCHMARK(GameRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
