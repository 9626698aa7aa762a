// Rendering speed in times real time: the player's mixer in process, and xmrender as a program
// against the Debian players xmp and openmpt123 rendering the same module to a file, on the stress
// module (32 channels retriggering every row, so 64 voices mix and ramp) and on the game's three
// songs. The peers run with their defaults and at the player's own settings (44.1 kHz, linear
// interpolation, 16-bit, no dither: xmp -f 44100 -i linear, openmpt123 --samplerate 44100
// --filter 2 --dither 0). Every program renders at least kRenderSeconds of the song looped (xmp -l
// -t, openmpt123 --repeat, xmrender --seconds), so that mixing and not the start of a program is
// measured, and the rate counts the seconds of audio in each output file per second of the
// program's CPU time (user and system, from the children's resource usage: wall time on a busy
// machine is mostly waiting). The programs of a song run in turn for KVR_XM_BENCH_ROUNDS rounds
// (5), so that the machine's load falls on all alike, and the ratio to the faster peer at the
// matched settings is printed as its median and range over the rounds; the defaults are other
// work, printed as rates without a ratio. Run: build/bench/xm_render_bench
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
    return p.string();
  }();
  // Registered once `dir` is made, so that it runs before `dir` is destroyed.
  static const bool removedAtExit = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  }) == 0;
  (void)removedAtExit;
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

// A player run as a program writing `out`: the seconds of audio in the file per CPU second of the
// program, 0 when it failed.
double RunOnce(const std::string& command, const std::string& out) {
  std::remove(out.c_str());
  const double start = ChildrenCpuSeconds();
  if (std::system(command.c_str()) != 0) return 0;
  const double cpu = ChildrenCpuSeconds() - start;
  return cpu > 0 ? WavSeconds(out) / cpu : 0;
}

struct Program {
  std::string name, command, out;
};

std::vector<Program> Programs(const std::string& song) {
  const std::string module = ModulePath(song), base = Folder() + "/" + song;
  const std::string seconds = std::to_string(static_cast<int>(kRenderSeconds));
  auto xmp = [&](const std::string& options) {
    return "xmp --quiet -l -t " + seconds + " " + options + " -o " + base + ".xmp.wav " + module + " >/dev/null 2>&1";
  };
  // openmpt123 --render writes <module>.wav beside the module; --repeat n plays it n + 1 times.
  const double once = SongSeconds(song);
  const int repeats = once > 0 ? static_cast<int>(std::ceil(kRenderSeconds / once)) - 1 : 0;
  auto openmpt = [&](const std::string& options) {
    return "openmpt123 --quiet --render --no-float --force --repeat " + std::to_string(repeats) + " " + options + " " +
           module + " >/dev/null 2>&1";
  };
  return {{"xmrender", std::string(KVR_XMRENDER) + " " + module + " " + base + ".xmrender.wav --quiet --seconds " + seconds,
           base + ".xmrender.wav"},
          {"xmp_matched", xmp("-f 44100 -i linear"), base + ".xmp.wav"},
          {"xmp_default", xmp(""), base + ".xmp.wav"},
          {"openmpt123_matched", openmpt("--samplerate 44100 --filter 2 --dither 0"), module + ".wav"},
          {"openmpt123_default", openmpt(""), module + ".wav"}};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The programs of one song run in turn, round after round, so that a change of the machine's load
// falls on all of them alike. Each program's rate is its median over the rounds. Only the matched
// settings are the same work on both sides: the ratio to the faster peer is taken there in each
// round, and its median and range are printed. At their defaults the peers do other work (xmp
// interpolates with a spline, openmpt123 mixes at 48 kHz through an 8-tap filter), so that line
// gives the rates alone and says so.
void ComparePrograms(const std::string& song, int rounds) {
  const std::vector<Program> programs = Programs(song);
  std::map<std::string, std::vector<double>> rates;
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    std::map<std::string, double> round;
    for (const Program& p : programs) rates[p.name].push_back(round[p.name] = RunOnce(p.command, p.out));
    const double faster = std::max(round["xmp_matched"], round["openmpt123_matched"]);
    if (faster > 0 && round["xmrender"] > 0) ratios.push_back(round["xmrender"] / faster);
  }
  if (ratios.empty())
    std::printf("%-8s matched a program failed\n", song.c_str());
  else
    std::printf("%-8s matched xmrender %.0fx, xmp %.0fx, openmpt123 %.0fx real time: %.2f of the faster peer "
                "(%.2f-%.2f over %d rounds)\n",
                song.c_str(), Median(rates["xmrender"]), Median(rates["xmp_matched"]),
                Median(rates["openmpt123_matched"]), Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), static_cast<int>(ratios.size()));
  std::printf("%-8s default xmp %.0fx (spline), openmpt123 %.0fx (48 kHz, 8-tap) real time: different work from "
              "xmrender's linear 44.1 kHz mixing, no ratio\n",
              song.c_str(), Median(rates["xmp_default"]), Median(rates["openmpt123_default"]));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const Song& s : kSongs)
    benchmark::RegisterBenchmark((std::string("MixerInProcess/") + s.name).c_str(), MixerInProcess, std::string(s.name))
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  const char* rounds = std::getenv("KVR_XM_BENCH_ROUNDS");
  for (const Song& s : kSongs) ComparePrograms(s.name, rounds ? std::max(1, std::atoi(rounds)) : 5);
  benchmark::Shutdown();
  return 0;
}
