// xmplay: plays an XM module on the wave output device through the game's player for a number
// of seconds (set KVR_WAVE_OUT_FILE=path.wav to record what the device plays).
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file_size_limit.h"
#include "xm_player.h"
#include "xm_song.h"

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  const char* path = nullptr;
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else
      path = argv[i];
  }
  if (!path || !(seconds > 0) || seconds > 24 * 3600) {
    std::fprintf(stderr, "usage: xmplay <song.xm> [--seconds N]\n");
    return 2;
  }
  if (access(path, F_OK) != 0) {
    std::fprintf(stderr, "xmplay: %s does not exist\n", path);
    return 1;
  }
  XmSetFileCallbacks();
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
  Sleep(static_cast<DWORD>(seconds * 1000));
  XmFreeSong(song);
  return 0;
}
