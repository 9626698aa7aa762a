// Rendering speed in times real time: the player's mixer in process, and xmrender as a program
// against the Debian players xmp and openmpt123 rendering the same module to a file, on the stress
// module (32 channels retriggering every row, so 64 voices mix and ramp) and on the game's three
// songs. The peers run with their defaults and at the player's own settings (44.1 kHz, linear
// interpolation, 16-bit, no dither: xmp -f 44100 -i linear, openmpt123 --samplerate 44100
// --filter 2 --dither 0). Every program renders at least kRenderSeconds of the song looped (xmp -l
// -t, openmpt123 --repeat, xmrender --seconds), so that mixing and not the start of a program is
// measured, and the rate counts the seconds of audio in each output file per second of the
// program's CPU time (user and system, from the children's resource usage: wall time on a busy
// machine is mostly waiting). The ratios to the faster peer are printed at the end.
// Run: build/bench/xm_render_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "xm_corpus.h"
#include "xm_player.h"
#include "xm_song.h"
#include "xm_songs.h"

namespace {

struct Song {
  const char* name;
  xmw::Module (*make)();
};
const Song kSongs[] = {{"stress", xmw::Stress}, {"menu", xmw::MenuSong}, {"normal", xmw::NormalSong},
                       {"paranoy", xmw::ParanoySong}};

const std::string& Folder() {
  static const std::string dir = [] {
    auto p = std::filesystem::temp_directory_path() / ("kvr_xm_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    for (const Song& song : kSongs) xmw::WriteFile(song.make(), (p / (std::string(song.name) + ".xm")).string());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return p.string();
  }();
  return dir;
}

std::string ModulePath(const std::string& song) { return Folder() + "/" + song + ".xm"; }

constexpr double kRenderSeconds = 600;

// Seconds of audio in a PCM WAV file (data bytes / byte rate); 0 when it is not one.
double WavSeconds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF") return 0;
  double byteRate = 0, data = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.data() + at, 4);
    const uint64_t size = u32(at + 4);
    if (id == "fmt " && at + 20 <= bytes.size()) byteRate = u32(at + 16);
    // A streaming writer may leave the data size open: count what follows.
    if (id == "data") data = static_cast<double>(std::min<uint64_t>(size, bytes.size() - at - 8));
    at += 8 + size + (size & 1);
  }
  return byteRate > 0 ? data / byteRate : 0;
}

// The song's length as xmp plays it once.
double SongSeconds(const std::string& song) {
  static std::map<std::string, double> lengths;
  double& seconds = lengths[song];
  if (seconds > 0) return seconds;
  const std::string out = Folder() + "/" + song + ".length.wav";
  if (std::system(("xmp --quiet -o " + out + " " + ModulePath(song) + " >/dev/null 2>&1").c_str()) == 0)
    seconds = WavSeconds(out);
  return seconds;
}

void ReportRate(benchmark::State& state, double seconds) {
  state.counters["x_realtime"] = benchmark::Counter(seconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void MixerInProcess(benchmark::State& state, std::string song) {
  XmSetFileCallbacks();
  XmSong* loaded = XmLoadSong(ModulePath(song).c_str());
  const double seconds = SongSeconds(song);
  if (!loaded || seconds <= 0) {
    state.SkipWithError("the module did not load or xmp did not play it");
    return;
  }
  static int16_t block[2 * kXmBlockFrames];
  const int blocks = static_cast<int>(seconds * kXmRate / kXmBlockFrames);
  for (auto _ : state) {
    XmRenderStart(loaded);
    for (int b = 0; b < blocks; ++b) XmRenderBlock(block);
    benchmark::DoNotOptimize(block[0]);
  }
  XmRenderStop();
  XmFreeSong(loaded);
  ReportRate(state, blocks * static_cast<double>(kXmBlockFrames) / kXmRate);
}

// CPU seconds, user and system, of the children this process has waited for.
double ChildrenCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// A player run as a program writing `out`; the rate counts the audio in the file it wrote per CPU
// second of the program.
void RunCommand(benchmark::State& state, const std::string& command, const std::string& out) {
  double seconds = 0;
  for (auto _ : state) {
    std::remove(out.c_str());
    const double start = ChildrenCpuSeconds();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      return;
    }
    state.SetIterationTime(ChildrenCpuSeconds() - start);
    seconds = WavSeconds(out);
  }
  ReportRate(state, seconds);
}

void Xmrender(benchmark::State& state, std::string song) {
  const std::string out = Folder() + "/" + song + ".xmrender.wav";
  RunCommand(state, std::string(KVR_XMRENDER) + " " + ModulePath(song) + " " + out + " --quiet --seconds " +
                        std::to_string(kRenderSeconds), out);
}

void Xmp(benchmark::State& state, std::string song, std::string options) {
  const std::string out = Folder() + "/" + song + ".xmp.wav";
  RunCommand(state, "xmp --quiet -l -t " + std::to_string(static_cast<int>(kRenderSeconds)) + " " + options + " -o " +
                        out + " " + ModulePath(song) + " >/dev/null 2>&1", out);
}

// openmpt123 --render writes <module>.wav beside the module; --repeat n plays it n + 1 times.
void Openmpt123(benchmark::State& state, std::string song, std::string options) {
  const double once = SongSeconds(song);
  if (once <= 0) return state.SkipWithError("xmp did not play the module");
  const int repeats = static_cast<int>(std::ceil(kRenderSeconds / once)) - 1;
  RunCommand(state, "openmpt123 --quiet --render --no-float --force --repeat " + std::to_string(repeats) + " " +
                        options + " " + ModulePath(song) + " >/dev/null 2>&1", ModulePath(song) + ".wav");
}

const char kXmpMatched[] = "-f 44100 -i linear";
const char kOpenmptMatched[] = "--samplerate 44100 --filter 2 --dither 0";

void RegisterAll() {
  for (const Song& s : kSongs) {
    const std::string song = s.name;
    benchmark::RegisterBenchmark(("MixerInProcess/" + song).c_str(), MixerInProcess, song)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("xmrender/" + song).c_str(), Xmrender, song)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("xmp_default/" + song).c_str(), Xmp, song, std::string())
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("xmp_matched/" + song).c_str(), Xmp, song, std::string(kXmpMatched))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("openmpt123_default/" + song).c_str(), Openmpt123, song, std::string())
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("openmpt123_matched/" + song).c_str(), Openmpt123, song, std::string(kOpenmptMatched))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
  }
}

// Keeps each run's x_realtime for the summary.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto rate = run.counters.find("x_realtime");
      const std::string name = run.benchmark_name();
      if (rate != run.counters.end() && !run.error_occurred) rates[name.substr(0, name.rfind("/manual_time"))] = rate->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto rate = [&](const std::string& name) {
    const auto it = reporter.rates.find(name);
    return it == reporter.rates.end() ? 0.0 : it->second;
  };
  for (const Song& s : kSongs) {
    const std::string song = std::string("/") + s.name;
    const double ours = rate("xmrender" + song);
    for (const char* settings : {"matched", "default"}) {
      const double xmp = rate(std::string("xmp_") + settings + song), mpt = rate(std::string("openmpt123_") + settings + song);
      const double faster = std::max(xmp, mpt);
      if (ours > 0 && faster > 0)
        std::printf("%-8s %-7s xmrender %.0fx, xmp %.0fx, openmpt123 %.0fx real time: %.2f of the faster peer\n",
                    s.name, settings, ours, xmp, mpt, ours / faster);
    }
  }
  benchmark::Shutdown();
  return 0;
}
