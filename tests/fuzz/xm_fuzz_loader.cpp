// One input as an XM module through the game's loader, read from memory, then four mixing blocks
// of it through the player's renderer (its envelopes, loops and effects run on whatever the
// loader accepted).
#include "xm_memory_file.h"
#include "xm_player.h"
#include "xm_song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (XmSetFileCallbacks(), true);
  (void)installed;
  XmFuzzSetInput(data, size);
  XmSong* song = XmLoadSong("fuzz.xm");
  if (!song) return 0;
  static int16_t block[2 * kXmBlockFrames];
  XmRenderStart(song);
  for (int i = 0; i < 4; ++i) XmRenderBlock(block);
  XmRenderStop();
  XmFreeSong(song);
  return 0;
}
