// xmplay: plays an XM module on the wave output device through the game's player for a number
// of seconds (set KVR_WAVE_OUT_FILE=path.wav to record what the device plays).
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_line.h"
#include "file_size_limit.h"
#include "xm_player.h"
#include "xm_song.h"

namespace {
constexpr char kUsage[] = "usage: xmplay <song.xm> [--seconds N]\n";
}  // namespace

int main(int argc, char** argv) {
  // The default length is 10 seconds when --seconds is not given.
  kvr_tools::FailWritesPastTheFileSizeLimit();
  const char* path = nullptr;
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) {
      if (i + 1 == argc) return kvr_tools::UsageError(kUsage);
      // atof returns 0 for text that is not a number, and the check below rejects 0.
      seconds = std::atof(argv[++i]);
    } else if (kvr_tools::IsOption(argv[i])) {
      return kvr_tools::OptionNotTaken("xmplay", argv[i], kUsage);
    } else if (!path) {
      path = argv[i];
    } else {
      return kvr_tools::UsageError(kUsage);
    }
  }
  // !(seconds > 0) also rejects NaN. The one-day cap keeps seconds * 1000 within a DWORD for
  // Sleep.
  if (!path || !(seconds > 0) || seconds > 24 * 3600) return kvr_tools::UsageError(kUsage);
  if (access(path, F_OK) != 0) {
    std::fprintf(stderr, "xmplay: %s does not exist\n", path);
    return 1;
  }
  // The callbacks are installed before XmLoadSong, so loader warnings reach stderr.
  XmSetFileCallbacks();
  XmSetWarningCallback([](const char* text) { std::fprintf(stderr, "xmplay: warning: %s\n", text); });
  XmSong* song = XmLoadSong(path);
  if (!song) {
    std::fprintf(stderr, "xmplay: %s is not a module that loads\n", path);
    return 1;
  }
  if (!XmPlaySong(song)) {
    std::fprintf(stderr, "xmplay: the wave output device cannot be opened\n");
    XmFreeSong(song);
    return 1;
  }
  // Playback runs while this thread sleeps for the requested milliseconds. The song is freed only
  // after the sleep ends.
  Sleep(static_cast<DWORD>(seconds * 1000));
  XmFreeSong(song);
  return 0;
}
