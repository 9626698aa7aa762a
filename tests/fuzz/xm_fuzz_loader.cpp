// One input as an XM module through the game's loader, then a few mixing blocks of it through the
// player's renderer (its envelopes, loops and effects run on whatever the loader accepted).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "xm_player.h"
#include "xm_song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kvr_fuzz_" + std::to_string(getpid()) + ".xm";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  XmSetFileCallbacks();
  XmSong* song = XmLoadSong(path.c_str());
  if (!song) return 0;
  static int16_t block[2 * kXmBlockFrames];
  XmRenderStart(song);
  for (int i = 0; i < 8; ++i) XmRenderBlock(block);
  XmRenderStop();
  XmFreeSong(song);
  return 0;
}
