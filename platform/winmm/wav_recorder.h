// Records 16-bit stereo 44.1 kHz PCM into a WAV file whose header is kept valid after every
// append, so the file can be read while playback goes on. Used for KVR_WAVE_OUT_FILE.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class WavRecorder {
 public:
  // The recorder named by KVR_WAVE_OUT_FILE, opened (and truncated) on first use; null when unset
  // or when the file cannot be created. It holds the wave-output streams alone (the music).
  static WavRecorder* WaveOut();
  // The recorder named by KVR_AUDIO_OUT_FILE: the device's final mix, as a listener hears it
  // (music, one-shot sounds and speech, clipped), from the moment the device opens.
  static WavRecorder* DeviceMix();

  WavRecorder(std::FILE* file, const std::string& path);
  void Append(const int16_t* stereo, int frames);

 private:
  static WavRecorder* FromEnvironment(const char* variable);
  // The first failed write is reported on stderr, once.
  void Check(bool written);
  std::mutex mutex_;
  std::FILE* file_;
  std::string path_;
  bool failed_ = false;
  uint32_t dataBytes_ = 0;
};
