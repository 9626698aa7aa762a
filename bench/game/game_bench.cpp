// The game's costs on this machine's software GL, through the real core and plugins, offscreen:
// start-up (engine, plugins, the 25 resources, the GUI) to the first intro frame drawn, and the
// frame (input, update, draw, present: the time from one update to the next, unpaced) of every
// state: the intro (up to its own end at frame 820), the menu, Play at peak particle load (an
// autopilot that predicts where the ball comes down plays until the score passes 65, where sparks
// come on every even counter value on top of the explosions: the autopilot of the game tests) and
// the pause window over that. Frames queued in the driver but not drawn must not pass for done:
// the Direct3D 9 layer's Present keeps at most two frames queued, as a swap chain does, so over a
// state every frame's drawing lies inside the counted time but the last two. The first
// frame is finished whole (glFinish) before start-up ends. The game runs in a temporary folder
// holding links to the data, so nothing is written into the build's output folder; the folder is
// removed at the end of the run.
//
// Output, one line of key=value pairs per state: <state>_frames, <state>_mean_ms (wall, over every
// frame of the state), <state>_p95_ms, <state>_cpu_ms (CPU time of the whole process, every thread,
// the software rasterizer's included, per frame, from getrusage); then one line with startup_ms
// (wall, from the start of main to the first intro frame drawn), startup_cpu_ms (the process's CPU
// time up to then, the loading of its libraries before main included), frames_to_peak and
// peak_rss_mb. On a machine shared with other work the wall time follows the load; the CPU time
// shows the work. Run by hand from anywhere: SDL_VIDEODRIVER=offscreen build/bench/game_bench
//
// Each side runs in a process of its own: first the game as it ships (Mesa's software rasterizer
// on the drawing thread), then its peer with the driver's own rasterizer threads
// (LP_NUM_THREADS=<cores>), whose lines carry the prefix "peer_"; a last line gives the ratios
// shipped/peer of the menu's and Play's mean frame and CPU time.
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "IInputFeed.h"
#include "autopilot.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUpLimit = 40000, kTimedFrames = 300, kIntroFrames = 800;
constexpr uint32_t kEsc = 1;

enum Phase { kIntro, kMenu, kToPeak, kPeak, kPause, kDone };
const char* const kPhaseNames[kDone] = {"intro", "menu", "", "play_peak", "pause"};

// glFinish on the layer's context (current on this thread), through SDL: the GL headers stay in
// the platform layers.
void (*g_glFinish)() = nullptr;

game* g_game = nullptr;
IUnknown* g_input = nullptr;
IInputFeed* g_feed = nullptr;
Clock::time_point g_start, g_lastUpdate;
double g_lastCpuMs = 0, g_startupMs = 0, g_startupCpuMs = 0;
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

// User and system time of every thread of the process.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return 1e3 * static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-3 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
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
  // The first frame has been presented: start-up ends when it is drawn whole.
  if (g_frames == 1) g_glFinish();
  const Clock::time_point now = Clock::now();
  const double cpu = ProcessCpuMs();
  if (g_frames == 1) {
    g_startupMs = std::chrono::duration<double, std::milli>(now - g_start).count();
    g_startupCpuMs = cpu;
  } else if (g_frames > 1) {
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
  if (g_game) g_game->Draw();
}

// The value that 95% of the frames do not exceed (nearest rank).
double P95(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(std::ceil(0.95 * static_cast<double>(v.size()))) - 1];
}

double Mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// A folder of its own with links to what the game reads, removed with everything the run left in
// it when main returns, whether the run ended or failed part way.
class GameFolder {
 public:
  GameFolder() : path_(std::filesystem::temp_directory_path() / ("kvr_game_bench_" + std::to_string(getpid()))) {
    std::error_code error;
    std::filesystem::remove_all(path_, error);  // one an earlier run of the same pid left
    std::filesystem::create_directories(path_, error);
    for (const char* item : {"data.zip", "sound"})
      if (!error) std::filesystem::create_symlink(std::filesystem::path(KVR_BIN_DIR) / item, path_ / item, error);
    ready_ = !error;
  }
  ~GameFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  bool Ready() const { return ready_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  const std::filesystem::path path_;
  bool ready_;
};

int Fail(const char* why) {
  std::fprintf(stderr, "game_bench: %s\n", why);
  return 1;
}

// Runs this program as one side, passing its lines through (keys prefixed); its figures by key.
std::map<std::string, double> RunSide(const std::string& environment, const char* prefix) {
  std::map<std::string, double> figures;
  const std::string command = "env " + environment + " KVR_GAME_BENCH_SIDE=1 /proc/" + std::to_string(getpid()) + "/exe";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return figures;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string out;
    for (char* item = std::strtok(line, " \n"); item; item = std::strtok(nullptr, " \n")) {
      out += std::string(out.empty() ? "" : " ") + prefix + item;
      if (const char* eq = std::strchr(item, '=')) figures[std::string(item, static_cast<size_t>(eq - item))] = std::atof(eq + 1);
    }
    std::printf("%s\n", out.c_str());
  }
  if (pclose(pipe) != 0) figures.clear();
  return figures;
}

int CompareSides() {
  const std::string cores = std::to_string(std::max(2u, std::thread::hardware_concurrency()));
  const std::map<std::string, double> shipped = RunSide("-u LP_NUM_THREADS", "");
  const std::map<std::string, double> peer = RunSide("LP_NUM_THREADS=" + cores, "peer_");
  if (shipped.empty() || peer.empty()) return Fail("a side did not finish");
  std::string ratios;
  for (const char* key : {"menu_mean_ms", "menu_cpu_ms", "play_peak_mean_ms", "play_peak_cpu_ms"}) {
    const auto a = shipped.find(key), b = peer.find(key);
    if (a == shipped.end() || b == peer.end() || b->second <= 0) return Fail("a side lacks its figures");
    char ratio[96];
    std::snprintf(ratio, sizeof ratio, "%s%s_ratio=%.2f", ratios.empty() ? "" : " ",
                  std::string(key, std::strlen(key) - 3).c_str(), a->second / b->second);
    ratios += ratio;
  }
  std::printf("%s\n", ratios.c_str());
  return 0;
}

}  // namespace

int main() {
  if (!std::getenv("KVR_GAME_BENCH_SIDE")) return CompareSides();
  g_start = Clock::now();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("KVR_MSGBOX", "no", 1);
  setenv("KVR_FRAME_MS", "0", 1);
  setenv("KVR_TICK_MS", "33", 1);
  setenv("KVR_PLUGIN_DIR", KVR_BIN_DIR, 1);
  const GameFolder folder;
  if (!folder.Ready() || chdir(folder.Path().c_str()) != 0) return Fail("cannot set up a folder for the game");
  if (FAILED(GetEngine(&g_engine)) || !g_engine) return Fail("no engine");
  g_engine->SetCallback(ENGINE_CALLBACK_CREATE, OnCreate);
  g_engine->SetCallback(ENGINE_CALLBACK_DESTROY, OnDestroy);
  g_engine->SetCallback(ENGINE_CALLBACK_UPDATE, OnUpdate);
  g_engine->SetCallback(ENGINE_CALLBACK_DRAW, OnDraw);
  RenderSettings settings{800, 600, 32, 0, 0, 1};
  if (FAILED(g_engine->Initialize(0, "game_bench", settings, 33, "game_bench.log", 1)))
    return Fail("the engine did not start");
  g_glFinish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
  if (!g_glFinish) return Fail("no glFinish in the layer's GL context");
  void* input = nullptr;
  g_engine->GetPlugin(&input, PLUGIN_KIND_INPUT, 0);
  g_input = static_cast<IUnknown*>(input);
  void* feed = nullptr;
  if (g_input) g_input->QueryInterface(IID_IInputFeed, &feed);
  g_feed = static_cast<IInputFeed*>(feed);
  g_engine->Run();
  g_engine->Release();
  g_engine = nullptr;
  if (g_peakAt < 0 || g_phase != kDone) return Fail("the autopilot did not pass score 65");
  for (Phase phase : {kIntro, kMenu, kPeak, kPause}) {
    const char* name = kPhaseNames[phase];
    const std::vector<double>& cpu = g_frameCpuMs[phase];
    std::printf("%s_frames=%zu %s_mean_ms=%.2f %s_p95_ms=%.2f %s_cpu_ms=%.2f\n", name, g_frameMs[phase].size(), name,
                Mean(g_frameMs[phase]), name, P95(g_frameMs[phase]), name, Mean(cpu));
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("startup_ms=%.1f startup_cpu_ms=%.1f frames_to_peak=%d peak_rss_mb=%.1f\n", g_startupMs, g_startupCpuMs,
              g_peakAt, static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
