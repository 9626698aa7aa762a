/*
 * Decodes an in-memory WAV file into interleaved 16-bit stereo at the device rate. The size limit
 * and the chunk walk run before SDL loads the PCM. The loaded format must then have one or two
 * channels, a rate of 1000 to 384000 Hz, whole frames and at most kMaxSeconds of sound before a
 * KvrAudioConverter converts it.
 */
#include "wav_decode.h"

#include <kvr_audio_convert.h>
#include <kvr_audio_host.h>

#include <SDL.h>

#include "wav_chunks.h"

namespace {

constexpr int kMaxSeconds = 600;

}  // namespace

std::vector<int16_t> DecodeWav(const uint8_t* data, size_t size) {
  std::vector<int16_t> out;
  if (size == 0 || size > static_cast<size_t>(kMaxWavFileBytes) || !WavChunksFit(data, size)) return out;
  SDL_RWops* file = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!file) return out;
  SDL_AudioSpec spec{};
  Uint8* pcm = nullptr;
  Uint32 bytes = 0;
  // Passing 1 makes SDL close the RWops, whether the load succeeds or not.
  if (!SDL_LoadWAV_RW(file, 1, &spec, &pcm, &bytes)) return out;
  const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  const bool sane = (spec.channels == 1 || spec.channels == 2) && spec.freq >= 1000 && spec.freq <= 384000 &&
                    frameBytes > 0 && bytes > 0 && bytes % static_cast<Uint32>(frameBytes) == 0 &&
                    bytes / static_cast<Uint32>(frameBytes) <= static_cast<Uint32>(spec.freq) * kMaxSeconds;
  if (sane) {
    KvrAudioConverter convert(spec.format, spec.channels, spec.freq);
    if (convert.Put(pcm, static_cast<int>(bytes)) && convert.Finish()) {
      // The output frame count is the input count scaled by the rate ratio and rounded to nearest.
      // At a device rate of 48000, 11025 frames at 22050 Hz give (529200000 + 11025) / 22050 =
      // 24000.
      const size_t frames = (static_cast<uint64_t>(bytes / static_cast<Uint32>(frameBytes)) * KvrAudioRate() +
                             static_cast<uint64_t>(spec.freq) / 2) / static_cast<uint64_t>(spec.freq);
      out.resize(frames * 2);
      out.resize(static_cast<size_t>(convert.Get(out.data(), static_cast<int>(out.size()))));
    }
  }
  // Reached on every path after a successful load, including refused formats and failed
  // conversions.
  SDL_FreeWAV(pcm);
  return out;
}
