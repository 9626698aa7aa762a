// Platform-only: converts PCM of any SDL sample format, one or two channels and any rate to the
// shared device's format (16-bit stereo at KvrAudioRate()), so that every input frame reaches the
// output. SDL's audio stream alone keeps back the resampler's last frames at a flush; this class
// pushes them out with trailing silence and cuts the output to the exact converted length,
// round(input frames x device rate / input rate). Used by one-shot sounds and by speech.
#pragma once

#include <mmsystem.h>

#include <cstdint>

class KVR_WINMM_API KvrAudioConverter {
 public:
  // `format` is an SDL_AudioFormat.
  KvrAudioConverter(uint16_t format, int channels, int rate);
  ~KvrAudioConverter();
  KvrAudioConverter(const KvrAudioConverter&) = delete;
  KvrAudioConverter& operator=(const KvrAudioConverter&) = delete;

  bool Valid() const { return stream_ != nullptr; }
  // Whole input frames only; false when the stream refuses them.
  bool Put(const void* data, int bytes);
  // Ends the input: what follows from Get is the rest, up to the exact converted length.
  bool Finish();
  // Copies up to `maxSamples` converted samples (whole stereo frames) into `out`; the count.
  int Get(int16_t* out, int maxSamples);
  // Drops everything and starts a new input.
  void Clear();

 private:
  struct _SDL_AudioStream* stream_ = nullptr;
  uint16_t format_ = 0;
  int frameBytes_ = 0;
  int rate_ = 0;
  uint64_t framesIn_ = 0;   // input frames put since the last Clear
  uint64_t framesOut_ = 0;  // output frames handed out since the last Clear
  bool finished_ = false;
};
