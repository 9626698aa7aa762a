// The process-wide software mixer: one SDL2 audio device (16-bit stereo, 44.1 kHz) whose callback
// sums every registered source (wave-output streams, one-shot sounds, speech) and clips the sum.
// The source list is guarded by one mutex that the callback holds while it mixes, so removing a
// source waits out a callback in progress.
#include <kvr_audio_host.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "wav_recorder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kDeviceFrames = 1024;

struct Source {
  int id;
  KvrAudioSource fn;
  void* context;
};

struct AudioDevice {
  std::mutex mutex;
  std::vector<Source> sources;
  std::vector<int32_t> mix;
  SDL_AudioDeviceID device = 0;
  bool failed = false;
  WavRecorder* recorder = nullptr;
  int nextId = 1;
};

AudioDevice& Device() {
  // Never destroyed: the SDL callback may still run while static destructors do.
  static AudioDevice* device = new AudioDevice;
  return *device;
}

void SDLCALL Callback(void*, Uint8* stream, int bytes) {
  AudioDevice& d = Device();
  auto* out = reinterpret_cast<int16_t*>(stream);
  const int frames = bytes / 4;
  std::lock_guard<std::mutex> lock(d.mutex);
  if (static_cast<int>(d.mix.size()) < frames * 2) {
    // The device was opened with a fixed buffer; a larger request only comes from a driver that
    // changed its mind, and gets silence beyond what was reserved.
    std::fill(out, out + frames * 2, int16_t(0));
    return;
  }
  std::fill(d.mix.begin(), d.mix.begin() + frames * 2, 0);
  for (const Source& s : d.sources) s.fn(s.context, d.mix.data(), frames);
  for (int i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(d.mix[i], -32768, 32767));
  if (d.recorder) d.recorder->Append(out, frames);
}

bool OpenWith(const char* driver) {
  AudioDevice& d = Device();
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = Callback;
  d.recorder = WavRecorder::DeviceMix();
  d.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  d.mix.assign(static_cast<size_t>(std::max<int>(have.samples, kDeviceFrames)) * 2 * 4, 0);
  return true;
}

// Called with the mutex not held: opening starts the callback thread.
bool EnsureOpen() {
  AudioDevice& d = Device();
  if (d.device) return true;
  if (d.failed) return false;
  if (!OpenWith(nullptr) && !OpenWith("dummy")) {
    std::fprintf(stderr, "audio: no device could be opened: %s\n", SDL_GetError());
    d.failed = true;
    return false;
  }
  SDL_PauseAudioDevice(d.device, 0);
  return true;
}

std::mutex& OpenMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

}  // namespace

extern "C" int KvrAudioAddSource(KvrAudioSource source, void* context) {
  if (!source) return 0;
  {
    std::lock_guard<std::mutex> open(OpenMutex());
    if (!EnsureOpen()) return 0;
  }
  AudioDevice& d = Device();
  std::lock_guard<std::mutex> lock(d.mutex);
  const int id = d.nextId++;
  d.sources.push_back({id, source, context});
  return id;
}

extern "C" void KvrAudioRemoveSource(int id) {
  AudioDevice& d = Device();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.sources.erase(std::remove_if(d.sources.begin(), d.sources.end(), [id](const Source& s) { return s.id == id; }),
                  d.sources.end());
}

extern "C" int KvrAudioRate(void) { return kRate; }
