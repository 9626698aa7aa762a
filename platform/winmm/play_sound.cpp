// sndPlaySoundA: one process-wide voice of the shared audio device. A WAV file is loaded and
// converted to the device format (16-bit stereo at the device rate, every frame of it) on the
// caller's thread, then handed to the voice, which replaces whatever it was playing. WAV files are
// untrusted: SDL parses them, and this layer also refuses oversized files, chunks larger than the
// file, more than two channels, odd rates and overly long sounds. The audio callback only reads the
// current buffer under the voice's mutex; buffers are freed on the caller's thread.
#include <kvr_audio_convert.h>
#include <kvr_audio_host.h>
#include <kvr_win32_host.h>

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wav_chunks.h"

namespace {

constexpr long kMaxFileBytes = 64L << 20;
constexpr int kMaxSeconds = 600;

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
  std::vector<int16_t> out;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > kMaxFileBytes)
    return out;
  if (!WavChunksFit(path, st.st_size)) return out;
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) return out;
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV_RW(file, 1, &spec, &data, &bytes)) return out;
  const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  const bool sane = (spec.channels == 1 || spec.channels == 2) && spec.freq >= 1000 && spec.freq <= 384000 &&
                    frameBytes > 0 && bytes > 0 && bytes % static_cast<Uint32>(frameBytes) == 0 &&
                    bytes / static_cast<Uint32>(frameBytes) <= static_cast<Uint32>(spec.freq) * kMaxSeconds;
  if (sane) {
    KvrAudioConverter convert(spec.format, spec.channels, spec.freq);
    if (convert.Put(data, static_cast<int>(bytes)) && convert.Finish()) {
      const size_t frames = (static_cast<uint64_t>(bytes / static_cast<Uint32>(frameBytes)) * KvrAudioRate() +
                             static_cast<uint64_t>(spec.freq) / 2) / static_cast<uint64_t>(spec.freq);
      out.resize(frames * 2);
      out.resize(static_cast<size_t>(convert.Get(out.data(), static_cast<int>(out.size()))));
    }
  }
  SDL_FreeWAV(data);
  return out;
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
