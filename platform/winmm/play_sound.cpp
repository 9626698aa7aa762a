// sndPlaySoundA: one process-wide voice of the shared audio device. A WAV file is read, decoded and
// converted to the device format (DecodeWav, which takes it as untrusted) on the caller's thread,
// then handed to the voice, which replaces whatever it was playing. The audio callback only reads
// the current buffer under the voice's mutex; buffers are freed on the caller's thread.
#include <kvr_audio_convert.h>
#include <kvr_audio_host.h>
#include <kvr_win32_host.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wav_decode.h"

namespace {

struct Voice {
  std::mutex mutex;
  std::unique_ptr<std::vector<int16_t>> sound;  // interleaved stereo at the device rate
  size_t next = 0;                              // next sample to mix
  int sourceId = 0;
  KvrSoundHook hook = nullptr;
  void* hookContext = nullptr;
};

Voice& TheVoice() {
  static Voice* voice = new Voice;  // never destroyed: the device callback may outlive statics
  return *voice;
}

void Mix(void* context, int32_t* mix, int frames) {
  auto* v = static_cast<Voice*>(context);
  std::lock_guard<std::mutex> lock(v->mutex);
  if (!v->sound) return;
  const std::vector<int16_t>& s = *v->sound;
  const size_t n = std::min(s.size() - v->next, static_cast<size_t>(frames) * 2);
  for (size_t i = 0; i < n; ++i) mix[i] += s[v->next + i];
  v->next += n;
}

// Decoded PCM converted to the device format; empty when the file is missing or unacceptable.
std::vector<int16_t> Load(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > kMaxWavFileBytes)
    return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  const bool read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  std::fclose(file);
  return read ? DecodeWav(bytes.data(), bytes.size()) : std::vector<int16_t>();
}

bool Playing(Voice& v) {
  std::lock_guard<std::mutex> lock(v.mutex);
  return v.sound && v.next < v.sound->size();
}

// Replaces the voice's sound (null stops it); the old buffer is freed here, not in the callback.
void Start(Voice& v, std::unique_ptr<std::vector<int16_t>> sound) {
  std::lock_guard<std::mutex> lock(v.mutex);
  v.sound.swap(sound);
  v.next = 0;
}

bool Play(Voice& v, LPCSTR path, UINT flags) {
  if (!path) {
    Start(v, nullptr);
    return true;
  }
  if (flags & (SND_MEMORY | SND_LOOP)) return false;
  if ((flags & SND_NOSTOP) && Playing(v)) return false;
  std::string file(path);
  std::replace(file.begin(), file.end(), '\\', '/');
  auto sound = std::make_unique<std::vector<int16_t>>(Load(KvrReadablePath(file)));
  if (sound->empty()) return false;
  if (!v.sourceId) {
    v.sourceId = KvrAudioAddSource(Mix, &v);
    if (!v.sourceId) return false;
  }
  const auto length = std::chrono::milliseconds(sound->size() / 2 * 1000 / KvrAudioRate());
  Start(v, std::move(sound));
  if (!(flags & SND_ASYNC)) {
    // The device plays in real time; a bound guards against a stalled driver.
    const auto deadline = std::chrono::steady_clock::now() + length + std::chrono::seconds(2);
    while (Playing(v) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::mutex& CallMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

}  // namespace

extern "C" BOOL sndPlaySoundA(LPCSTR path, UINT flags) {
  std::lock_guard<std::mutex> call(CallMutex());
  Voice& v = TheVoice();
  const bool played = Play(v, path, flags);
  if (path && v.hook) v.hook(v.hookContext, path, played ? TRUE : FALSE);
  return played ? TRUE : FALSE;
}

extern "C" void KvrSetSoundHook(KvrSoundHook hook, void* context) {
  std::lock_guard<std::mutex> call(CallMutex());
  TheVoice().hook = hook;
  TheVoice().hookContext = context;
}
