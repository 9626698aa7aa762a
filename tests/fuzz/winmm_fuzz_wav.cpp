// One input as a WAV file of sndPlaySoundA, from memory: the chunk walk, SDL's parser and the
// conversion to the device format. Nothing is played and no file is written, so each input costs
// only its decoding.
#include <cstdint>

#include "wav_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<int16_t> sound = DecodeWav(data, size);
  if (sound.size() % 2 != 0) __builtin_trap();  // stereo frames, whole
  return 0;
}
