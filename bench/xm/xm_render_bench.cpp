// Rendering speed in times real time on the stress module (32 channels retriggering every row,
// so 64 voices mix and ramp): the player's mixer in process, xmrender as a program, and the
// Debian players xmp and openmpt123 rendering the same module to a file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "xm_corpus.h"
#include "xm_player.h"
#include "xm_song.h"

namespace {

const std::string& Folder() {
  static const std::string dir = [] {
    auto p = std::filesystem::temp_directory_path() / ("kvr_xm_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    xmw::WriteFile(xmw::Stress(), (p / "stress.xm").string());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return p.string();
  }();
  return dir;
}

std::string StressPath() { return Folder() + "/stress.xm"; }

// The song's length: 8 orders of 64 rows at speed 3 and 125 BPM.
constexpr double kSongSeconds = 8 * 64 * 3 * 882.0 / kXmRate;

// Seconds of song per second of (measured) time.
void Report(benchmark::State& state) {
  state.counters["x_realtime"] = benchmark::Counter(kSongSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_MixerInProcess(benchmark::State& state) {
  XmSetFileCallbacks();
  XmSong* song = XmLoadSong(StressPath().c_str());
  if (!song) {
    state.SkipWithError("stress module did not load");
    return;
  }
  static int16_t block[2 * kXmBlockFrames];
  const int blocks = static_cast<int>(kSongSeconds * kXmRate / kXmBlockFrames);
  for (auto _ : state) {
    XmRenderStart(song);
    for (int b = 0; b < blocks; ++b) XmRenderBlock(block);
    benchmark::DoNotOptimize(block[0]);
  }
  XmRenderStop();
  XmFreeSong(song);
  Report(state);
}

void RunCommand(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  Report(state);
}

void BM_xmrender(benchmark::State& state) {
  RunCommand(state, std::string(KVR_XMRENDER) + " " + StressPath() + " " + Folder() + "/xmrender.wav --quiet --seconds " +
                        std::to_string(kSongSeconds));
}

void BM_xmp(benchmark::State& state) {
  RunCommand(state, "xmp --quiet -o " + Folder() + "/xmp.wav " + StressPath() + " >/dev/null 2>&1");
}

void BM_openmpt123(benchmark::State& state) {
  RunCommand(state, "openmpt123 --quiet --render --no-float --force " + StressPath() + " >/dev/null 2>&1");
}

}  // namespace

BENCHMARK(BM_MixerInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_xmrender)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_xmp)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_openmpt123)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
