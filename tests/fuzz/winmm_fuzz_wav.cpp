// One input as a WAV file played by sndPlaySoundA (asynchronously, on SDL's dummy audio driver):
// the file checks, the decoding and the conversion to the device format.
#include <windows.h>
#include <mmsystem.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kvr_fuzz_" + std::to_string(getpid()) + ".wav";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  sndPlaySoundA(path.c_str(), SND_ASYNC | SND_NODEFAULT);
  return 0;
}
