// KvrAudioConverter: SDL's audio stream, flushed so that no input frame is lost.
#include <kvr_audio_convert.h>
#include <kvr_audio_host.h>

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace {

// Silence put after the input before the flush: more than the resampler keeps back (512 input
// frames in SDL 2.26) at any rate.
constexpr int kPadFrames = 4096;

// One silent sample in `format`: zero, or the middle of the range for unsigned formats.
std::vector<Uint8> SilentSample(SDL_AudioFormat format) {
  std::vector<Uint8> sample(SDL_AUDIO_BITSIZE(format) / 8, 0);
  if (!SDL_AUDIO_ISSIGNED(format) && !SDL_AUDIO_ISFLOAT(format) && !sample.empty())
    sample[SDL_AUDIO_ISBIGENDIAN(format) || sample.size() == 1 ? 0 : sample.size() - 1] = 0x80;
  return sample;
}

}  // namespace

KvrAudioConverter::KvrAudioConverter(uint16_t format, int channels, int rate)
    : format_(format), frameBytes_(SDL_AUDIO_BITSIZE(format) / 8 * channels), rate_(rate) {
  if (frameBytes_ > 0 && rate > 0 && channels > 0)
    stream_ = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, 2, KvrAudioRate());
}

KvrAudioConverter::~KvrAudioConverter() {
  if (stream_) SDL_FreeAudioStream(stream_);
}

bool KvrAudioConverter::Put(const void* data, int bytes) {
  if (!stream_ || finished_ || bytes < 0 || bytes % frameBytes_ != 0) return false;
  if (bytes == 0) return true;
  if (SDL_AudioStreamPut(stream_, data, bytes) != 0) return false;
  framesIn_ += static_cast<uint64_t>(bytes / frameBytes_);
  return true;
}

bool KvrAudioConverter::Finish() {
  if (!stream_ || finished_) return false;
  const std::vector<Uint8> sample = SilentSample(format_);
  std::vector<Uint8> silence(static_cast<size_t>(kPadFrames) * frameBytes_);
  for (size_t i = 0; i < silence.size(); ++i) silence[i] = sample[i % sample.size()];
  // Enough padding for a resampler holding back kPadFrames output frames, at any ratio.
  const uint64_t padFrames = static_cast<uint64_t>(kPadFrames) * rate_ / KvrAudioRate() + kPadFrames;
  for (uint64_t done = 0; done < padFrames; done += kPadFrames)
    if (SDL_AudioStreamPut(stream_, silence.data(), static_cast<int>(silence.size())) != 0) return false;
  finished_ = true;
  return SDL_AudioStreamFlush(stream_) == 0;
}

int KvrAudioConverter::Get(int16_t* out, int maxSamples) {
  if (!stream_ || maxSamples < 2) return 0;
  uint64_t frames = static_cast<uint64_t>(maxSamples / 2);
  if (finished_) {
    const uint64_t total = (framesIn_ * static_cast<uint64_t>(KvrAudioRate()) + static_cast<uint64_t>(rate_) / 2) /
                           static_cast<uint64_t>(rate_);
    frames = std::min(frames, total - std::min(total, framesOut_));
    if (frames == 0) return 0;
  }
  const int got = SDL_AudioStreamGet(stream_, out, static_cast<int>(frames * 4));
  if (got <= 0) return 0;
  framesOut_ += static_cast<uint64_t>(got / 4);
  return got / 4 * 2;
}

void KvrAudioConverter::Clear() {
  if (stream_) SDL_AudioStreamClear(stream_);
  framesIn_ = framesOut_ = 0;
  finished_ = false;
}
