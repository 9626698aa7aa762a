// The XM mixer: voices 0-63 resampled with linear interpolation from 32.32 fixed-point positions,
// forward and ping-pong loops, 128-frame volume ramps, summed in float and clipped to 16 bits.
// Works on preallocated buffers only: it runs on the mixer thread.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "xm_player.h"

namespace {

constexpr float kRampReciprocal = 1.0f / kXmRampFrames;
constexpr float kFractionScale = 1.0f / 16777216.0f;

// The top 24 bits of a position's fraction: all a float keeps.
inline int32_t Fraction24(int64_t pos) { return static_cast<int32_t>(static_cast<uint32_t>(pos) >> 8); }

inline float Interpolate(const int16_t* d, int64_t pos) {
  const int64_t i = pos >> 32;
  const float s0 = d[i];
  return s0 + (d[i + 1] - s0) * (static_cast<float>(Fraction24(pos)) * kFractionScale);
}

// Four lanes of float or int32 (GCC's vector extension: SSE2 registers on x86-64, NEON on ARM).
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));

// Interpolate at pos, pos + step, pos + 2 step and pos + 3 step: the same operations in the same
// order, so each lane is bit for bit what Interpolate gives.
inline Floats4 Interpolate4(const int16_t* d, int64_t pos, int64_t step) {
  const int64_t p1 = pos + step, p2 = p1 + step, p3 = p2 + step;
  const int64_t i0 = pos >> 32, i1 = p1 >> 32, i2 = p2 >> 32, i3 = p3 >> 32;
  const Floats4 s0 = __builtin_convertvector((Ints4{d[i0], d[i1], d[i2], d[i3]}), Floats4);
  const Floats4 s1 = __builtin_convertvector((Ints4{d[i0 + 1], d[i1 + 1], d[i2 + 1], d[i3 + 1]}), Floats4);
  const Ints4 fraction{Fraction24(pos), Fraction24(p1), Fraction24(p2), Fraction24(p3)};
  return s0 + (s1 - s0) * (__builtin_convertvector(fraction, Floats4) * kFractionScale);
}

inline void Accumulate(float* mix, Floats4 add) {
  Floats4 sum;
  std::memcpy(&sum, mix, sizeof sum);
  sum += add;
  std::memcpy(mix, &sum, sizeof sum);
}

// Mixes `n` frames, four a pass, at levels a and b that change by ia and ib per frame while a ramp
// runs. Every output sample gets the same operations as one frame at a time would give it.
// Returns the new position.
template <bool kRamp>
int64_t MixRun(const int16_t* d, int64_t pos, int64_t step, int n, float* mix, float& a, float& b, float ia,
               float ib) {
  int k = 0;
  for (; k + 3 < n; k += 4) {
    const Floats4 s = Interpolate4(d, pos, step);
    pos += 4 * step;
    // The levels of frames k to k + 3, in the order the ramp steps them.
    float la[4], lb[4];
    for (int j = 0; j < 4; ++j) {
      la[j] = a;
      lb[j] = b;
      if (kRamp) {
        a += ia;
        b += ib;
      }
    }
    Accumulate(mix + 2 * k, __builtin_shufflevector(s, s, 0, 0, 1, 1) * Floats4{la[0], lb[0], la[1], lb[1]});
    Accumulate(mix + 2 * k + 4, __builtin_shufflevector(s, s, 2, 2, 3, 3) * Floats4{la[2], lb[2], la[3], lb[3]});
  }
  for (; k < n; ++k) {
    const float s0 = Interpolate(d, pos);
    pos += step;
    mix[2 * k] += s0 * a;
    mix[2 * k + 1] += s0 * b;
    if (kRamp) {
      a += ia;
      b += ib;
    }
  }
  return pos;
}

void Stop(XmVoice& v) {
  v.sample = nullptr;
  v.position = 0;
  v.fraction = 0;
}

void MixVoice(XmVoice& v, int frames, float* mix) {
  const XmSample* s = v.sample;
  const int64_t step = static_cast<int64_t>((uint64_t(v.step) << 32) | v.stepFraction);
  const int64_t loopStart = int64_t(s->loopStart) << 32;
  const int64_t loopEnd = (int64_t(s->loopStart) + s->loopLength) << 32;
  const int64_t length = int64_t(s->length) << 32;
  int64_t pos = static_cast<int64_t>((uint64_t(v.position) << 32) | v.fraction);
  while (frames > 0 && v.sample) {
    // 1. Frames up to the next boundary: a position already past a forward loop's end (a sample
    //    offset put it there) plays on to the sample's end.
    int n = frames;
    bool boundary = false, pastLoop = false;
    if (v.direction == 1) {
      int64_t end = loopEnd;
      if (pos >= loopEnd) {
        end = length;
        pastLoop = true;
      }
      const int64_t need = pos >= end ? 0 : (end - pos + step - 1) / step;
      if (need <= n) {
        n = static_cast<int>(need);
        boundary = true;
      }
    } else {
      const int64_t need = pos < loopStart ? 0 : (pos - loopStart) / step + 1;
      if (need <= n) {
        n = static_cast<int>(need);
        boundary = true;
      }
    }
    // 2. Ramp: a change of target levels starts a new 128-frame ramp from the current levels.
    if (!(v.rampLeft > 0 && v.levelA == v.lastA && v.levelB == v.lastB)) {
      v.lastA = v.levelA;
      v.lastB = v.levelB;
      v.incrementA = v.incrementB = 0;
      v.rampLeft = 0;
      const float currentA = v.rampedA / 256.0f, currentB = v.rampedB / 256.0f;
      if (static_cast<float>(v.levelA) != currentA) {
        v.incrementA = (v.levelA - currentA) / 255.0f * kRampReciprocal;
        v.rampLeft = kXmRampFrames;
      }
      if (static_cast<float>(v.levelB) != currentB) {
        v.incrementB = (v.levelB - currentB) / 255.0f * kRampReciprocal;
        v.rampLeft = kXmRampFrames;
      }
    }
    const bool ramping = v.rampLeft > 0;
    if (ramping && v.rampLeft < n) {
      n = v.rampLeft;
      boundary = false;
    }
    // 3. Mix.
    const int64_t dir = v.direction == 1 ? step : -step;
    if (n > 0) {
      if (ramping) {
        float a = v.rampedA / 256.0f / 255.0f, b = v.rampedB / 256.0f / 255.0f;
        pos = MixRun<true>(s->data, pos, dir, n, mix, a, b, v.incrementA, v.incrementB);
        // 4. Keep the running levels; at the ramp's end they are the targets exactly.
        v.rampLeft -= n;
        if (v.rampLeft == 0) {
          v.incrementA = v.incrementB = 0;
          v.rampedA = v.levelA * 256;
          v.rampedB = v.levelB * 256;
        } else {
          v.rampedA = static_cast<int32_t>(std::lround(a * 255.0f * 256.0f));
          v.rampedB = static_cast<int32_t>(std::lround(b * 255.0f * 256.0f));
        }
      } else {
        float a = v.levelA / 255.0f, b = v.levelB / 255.0f;
        pos = MixRun<false>(s->data, pos, dir, n, mix, a, b, 0.0f, 0.0f);
      }
      mix += 2 * n;
      frames -= n;
    }
    // 5. Boundary.
    if (boundary) {
      if (pastLoop || s->loopType == XM_LOOP_NONE || s->loopLength == 0) {
        Stop(v);
        return;
      }
      const int64_t span = loopEnd - loopStart;
      if (s->loopType == XM_LOOP_FORWARD) {
        pos = loopStart + (pos - loopStart) % span;
      } else {
        // Each reflection takes one loop length off the overshoot, which is at most one step.
        for (int guard = 0; guard < 1 << 20; ++guard) {
          if (v.direction == 1 && pos >= loopEnd) {
            pos = 2 * loopEnd - pos - 1;
            v.direction = 2;
          } else if (v.direction == 2 && pos < loopStart) {
            pos = 2 * loopStart - pos;
            v.direction = 1;
          } else {
            break;
          }
        }
        pos = std::clamp(pos, loopStart, loopEnd - 1);
      }
    }
  }
  if (v.sample) {
    v.position = static_cast<uint32_t>(static_cast<uint64_t>(pos) >> 32);
    v.fraction = static_cast<uint32_t>(pos);
  }
}

}  // namespace

void XmMixVoices(int frames, float* mix) {
  XmVoice* voices = XmVoices();
  bool owned[kXmMixedVoices] = {};
  for (int c = 0; c < kXmChannels; ++c) {
    const XmVoice* v = XmChannels()[c].voice;
    if (v && v->index < kXmMixedVoices) owned[v->index] = true;
  }
  for (int i = 0; i < kXmMixedVoices; ++i) {
    XmVoice& v = voices[i];
    if (!v.sample) continue;
    // A voice no channel plays on can never be heard again once it has ramped out.
    if (!owned[i] && v.rampLeft == 0 && v.levelA == 0 && v.levelB == 0 && v.rampedA == 0 && v.rampedB == 0) {
      Stop(v);
      continue;
    }
    MixVoice(v, frames, mix);
  }
}

void XmClip(int count, const float* in, int16_t* out) {
  // Adding and taking away 1.5 x 2^23 rounds to the nearest integer, ties to even, as IEEE
  // arithmetic does (the build never enables fast-math). Four samples a pass, each clamped and
  // rounded exactly as one at a time.
  constexpr float kRound = 12582912.0f, kLow = -32768.0f, kHigh = 32767.0f;
  typedef int16_t Shorts4 __attribute__((vector_size(8)));
  int i = 0;
  for (; i + 3 < count; i += 4) {
    Floats4 v;
    std::memcpy(&v, in + i, sizeof v);
    v = v < kLow ? Floats4{} + kLow : v;
    v = kHigh < v ? Floats4{} + kHigh : v;
    const Shorts4 rounded = __builtin_convertvector(__builtin_convertvector((v + kRound) - kRound, Ints4), Shorts4);
    std::memcpy(out + i, &rounded, sizeof rounded);
  }
  for (; i < count; ++i) {
    const float clamped = std::clamp(in[i], kLow, kHigh);
    out[i] = static_cast<int16_t>((clamped + kRound) - kRound);
  }
}

void XmMixBlock(XmSong* song, float* mix, int16_t* out) {
  std::fill(mix, mix + 2 * kXmBlockFrames, 0.0f);
  int done = 0;
  while (done < kXmBlockFrames) {
    if (song->samplesLeftInTick <= 0) {
      song->tickFunction(song);
      song->samplesLeftInTick = std::max(song->samplesPerTick, 1);
    }
    const int n = std::min(song->samplesLeftInTick, kXmBlockFrames - done);
    XmMixVoices(n, mix + 2 * done);
    song->elapsedMilliseconds = static_cast<int32_t>(static_cast<uint32_t>(song->elapsedMilliseconds) +
                                                     static_cast<uint32_t>(n * (1.0 / kXmRate) * 1000));
    song->samplesLeftInTick -= n;
    done += n;
  }
  XmClip(2 * kXmBlockFrames, mix, out);
}
