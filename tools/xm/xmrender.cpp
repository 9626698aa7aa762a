// xmrender: plays an XM module through the game's player offline, block by block through the
// same mixer the wave output hears, into a 16-bit stereo WAV file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line.h"
#include "file_size_limit.h"
#include "wav_file.h"
#include "xm_player.h"
#include "xm_song.h"

namespace {
constexpr char kUsage[] = "usage: xmrender <song.xm> <out.wav> [--seconds N] [--quiet]\n";
}  // namespace

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  std::string in, out;
  // The default length is 20 seconds, and --quiet suppresses the speed report.
  double seconds = 20;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) {
      if (i + 1 == argc) return kvr_tools::UsageError(kUsage);
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
    } else if (kvr_tools::IsOption(argv[i])) {
      return kvr_tools::OptionNotTaken("xmrender", argv[i], kUsage);
    } else if (in.empty()) {
      in = argv[i];
    } else if (out.empty()) {
      out = argv[i];
    } else {
      return kvr_tools::UsageError(kUsage);
    }
  }
  // !(seconds > 0) rejects 0, negative values and NaN, the last two of which atof can produce from
  // bad text.
  if (in.empty() || out.empty() || !(seconds > 0) || seconds > 24 * 3600) return kvr_tools::UsageError(kUsage);
  if (access(in.c_str(), F_OK) != 0) {
    std::fprintf(stderr, "xmrender: %s does not exist\n", in.c_str());
    return 1;
  }
  XmSetFileCallbacks();
  XmSetWarningCallback([](const char* text) { std::fprintf(stderr, "xmrender: warning: %s\n", text); });
  XmSong* song = XmLoadSong(in.c_str());
  if (!song) {
    std::fprintf(stderr, "xmrender: %s is not a module that loads\n", in.c_str());
    return 1;
  }
  // Adding 0.999999 before truncating rounds up, so the render covers at least the requested time.
  // For example, 2.5 blocks' worth of seconds becomes 3 blocks.
  const long blocks = static_cast<long>(seconds * kXmRate / kXmBlockFrames + 0.999999);
  xmw::WavWriter wav;
  if (!wav.Open(out)) {
    std::fprintf(stderr, "xmrender: cannot write %s\n", out.c_str());
    XmFreeSong(song);
    return 1;
  }
  // Interleaved stereo, two int16 values per frame. Making it static keeps it off the stack.
  static int16_t block[2 * kXmBlockFrames];
  // The timing covers only rendering and WAV appends, not loading.
  const auto start = std::chrono::steady_clock::now();
  // XmRenderStart must come before the XmRenderBlock calls, and XmRenderStop follows them.
  XmRenderStart(song);
  for (long b = 0; b < blocks; ++b) {
    XmRenderBlock(block);
    wav.Append(block, kXmBlockFrames);
  }
  XmRenderStop();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  XmFreeSong(song);
  // Close can still fail after every append, and that failure is reported as a write error.
  if (!wav.Close()) {
    std::fprintf(stderr, "xmrender: cannot write %s\n", out.c_str());
    return 1;
  }
  if (!quiet) {
    // This is the length actually rendered, which rounding up can make slightly longer than
    // requested.
    const double audio = static_cast<double>(blocks) * kXmBlockFrames / kXmRate;
    // The took > 0 check avoids dividing by a zero measured time.
    std::printf("%.2f s of audio in %.3f s: %.0fx real time\n", audio, took, took > 0 ? audio / took : 0.0);
  }
  return 0;
}
