/*
 * Runs the per-tick effects of an XM module player and hands their results to the mixer's voices.
 * Vibrato, auto-vibrato, tremolo, tremor, portamento, volume slides, the volume column, envelopes
 * and fadeout change a channel's period, volume, panning or their offsets, and mark what changed
 * in its pending bits. XmUpdateVoice then reads those bits and turns the channel's state into the
 * voice's levels, panning, frequency and step, starting a note on a trigger. Envelopes keep a
 * 16.16 fixed-point value that advances one tick per step.
 */
#include "xm_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.141592;

// Returns the size of a modulation wave at a position in -32..31. Waveform 0 gives 256 times
// |sine| with one cycle every 64 positions. Waveform 1 gives a ramp of 8 per step, taken from 255
// on negative positions. Every other waveform gives a flat 255.
int VibratoShape(int waveform, int position) {
  switch (waveform) {
    case 0:
      return static_cast<int>(std::fabs(std::sin(position * 2 * kPi / 64) * 256));
    case 1: {
      const int d = (position * 8) & 255;
      return position >= 0 ? d : 255 - d;
    }
    default:
      return 255;
  }
}

// Keeps the position within -32..31: 30 plus speed 4 gives 34, which wraps to -30.
void Advance(int8_t& position, uint8_t speed) {
  int v = position + static_cast<int8_t>(speed);
  if (v >= 32) v -= 64;
  position = static_cast<int8_t>(v);
}

// Gives the per-tick change in 16.16: going from 64 to 0 over 32 ticks gives -131072, or -2 a
// tick. A zero-length segment gives 0.
int SegmentIncrement(const XmEnvelopePoint& a, const XmEnvelopePoint& b) {
  const int ticks = b.tick - a.tick;
  return ticks == 0 ? 0 : (b.value - a.value) * 65536 / ticks;
}

}  // namespace

XmEnvelope XmVolumeEnvelope(const XmInstrument& i) {
  return {i.volumePoints, i.volumeCount, i.volumeSustain, i.volumeLoopStart, i.volumeLoopEnd, i.volumeType};
}

XmEnvelope XmPanningEnvelope(const XmInstrument& i) {
  return {i.panningPoints, i.panningCount, i.panningSustain, i.panningLoopStart, i.panningLoopEnd, i.panningType};
}

const XmInstrument& XmChannelInstrument(const XmSong* song, const XmChannel& ch) {
  static const XmInstrument none{};
  return ch.instrumentIndex < song->instrumentCount ? song->instruments[ch.instrumentIndex] : none;
}

// noteIndex % 96 keeps the lookup inside the note map. An out-of-range instrument or sample number
// gives the empty sample.
XmSample* XmChannelSample(const XmSong* song, const XmChannel& ch) {
  if (ch.instrumentIndex >= song->instrumentCount) return XmEmptySample();
  const XmInstrument& inst = song->instruments[ch.instrumentIndex];
  const int number = inst.noteSample[ch.noteIndex % 96];
  return number < kXmSamplesPerInstrument ? inst.samples[number] : XmEmptySample();
}

// Finds the period of note n, moved toward a neighbour by finetune f. p(60) is 856 and p(61) is
// 807, so f = 64 gives 856 + 64 * 49 / -128 = 832. A negative f moves toward p(59) = 906, so f =
// -64 gives 881.
int32_t XmAmigaPeriod(int f, int n) {
  auto p = [](int k) { return static_cast<int32_t>(std::pow(2.0, (132 - k) / 12.0) * 13.375); };
  if (f < 0 && n != 0) return p(n) + (p(n) - p(n - 1)) * std::abs(f) / -128;
  return p(n) + f * (p(n) - p(n + 1)) / -128;
}

// Slides have no natural bound; keeping the period in a range the frequency formulas handle
// stops a long slide from overflowing.
int32_t XmClampPeriod(int64_t period) { return static_cast<int32_t>(std::clamp<int64_t>(period, -65536, 65536)); }

// Moves the period 4 units per speed step toward the target without passing it: 800 toward 790 at
// speed 4 lands on 790.
void XmTonePortamento(XmChannel& ch) {
  const int step = ch.portamentoSpeed * 4;
  if (ch.period < ch.portamentoTarget) ch.period = std::min(ch.period + step, ch.portamentoTarget);
  if (ch.period > ch.portamentoTarget) ch.period = std::max(ch.period - step, ch.portamentoTarget);
  ch.pending |= XM_UPDATE_FREQUENCY;
}

// Sets the period offset rather than adding to it. Shape 128 at depth 8 gives 32, added on the
// negative half of the wave and subtracted on the other. The position moves only through
// XmAdvanceVibrato.
void XmVibrato(XmChannel& ch) {
  const int b = VibratoShape(ch.waveformControl & 3, ch.vibratoPosition);
  const int magnitude = ((b * ch.vibratoDepth) >> 5) & ~3;
  ch.periodOffset = ch.vibratoPosition < 0 ? magnitude : -magnitude;
  ch.pending |= XM_UPDATE_FREQUENCY;
}

void XmAdvanceVibrato(XmChannel& ch) { Advance(ch.vibratoPosition, ch.vibratoSpeed); }

// Adds to the period offset that XmVibrato overwrites, so it has to come after that call. The
// sweep fades the wave in: a square of 64 at depth 4 is 256, at sweep count 2 of 8 it is 64, and
// 64 >> 6 adds 1.
void XmAutoVibrato(XmChannel& ch, const XmInstrument& inst) {
  const int pos = ch.autoVibratoPosition;
  int a;
  switch (inst.vibratoType) {
    case 1:
      a = pos < 128 ? 64 : -64;
      break;
    case 2:
      a = (128 - ((pos + 128) % 256)) >> 1;
      break;
    case 3:
      a = (128 - ((384 - pos) % 256)) >> 1;
      break;
    default:
      a = static_cast<int>(std::sin(pos * 2 * kPi / 256) * 64);
      break;
  }
  a *= inst.vibratoDepth;
  if (inst.vibratoSweep) a = a * ch.autoVibratoSweep / inst.vibratoSweep;
  ch.periodOffset += a >> 6;
  ch.autoVibratoSweep = std::min<int32_t>(ch.autoVibratoSweep + 1, inst.vibratoSweep);
  ch.autoVibratoPosition += inst.vibratoRate;
  if (ch.autoVibratoPosition >= 256) ch.autoVibratoPosition -= 256;
  ch.pending |= XM_UPDATE_FREQUENCY;
}

// Waveform 3 is read as the sine. The offset is clamped so that volume plus offset stays within
// 0..64: volume 60 with shape 255 and depth 4 gives 15, cut to 4. Unlike vibrato, tremolo advances
// its own position.
void XmTremolo(XmChannel& ch) {
  const int waveform = (ch.waveformControl >> 4) & 3;
  const int b = VibratoShape(waveform == 3 ? 0 : waveform, ch.tremoloPosition);
  int delta = (b * ch.tremoloDepth) >> 6;
  if (ch.tremoloPosition < 0) {
    delta = std::min(delta, ch.volume);
    ch.volumeOffset = -delta;
  } else {
    delta = std::min(delta, 64 - ch.volume);
    ch.volumeOffset = delta;
  }
  Advance(ch.tremoloPosition, ch.tremoloSpeed);
  ch.pending |= XM_UPDATE_VOLUME;
}

// Cycles a counter through on + off ticks and silences from tick on. With on 2 and off 3, counts 0
// and 1 sound and counts 2 to 4 are silent.
void XmTremor(XmChannel& ch) {
  if (ch.tremorCounter >= ch.tremorOn) ch.volumeOffset = -ch.volume;
  ch.tremorCounter = static_cast<uint8_t>(ch.tremorCounter + 1);
  if (ch.tremorCounter >= ch.tremorOn + ch.tremorOff) ch.tremorCounter = 0;
  ch.pending |= XM_UPDATE_VOLUME;
}

// The high nibble slides the volume up and takes precedence over the low nibble, which slides it
// down, so 0x23 raises the volume by 2. The result stays within 0..64.
void XmVolumeSlide(XmChannel& ch) {
  const int memory = ch.volumeSlideMemory;
  if (memory >= 16)
    ch.volume = std::min(ch.volume + (memory >> 4), 64);
  else if (memory & 15)
    ch.volume = std::max(ch.volume - (memory & 15), 0);
  ch.pending |= XM_UPDATE_VOLUME;
}

void XmEnvelopeStep(XmEnvelopeState& s, const XmEnvelope& env, bool keyReleased) {
  // A tick past the point (only in files whose point ticks do not rise) counts as reaching it,
  // so a segment always ends.
  if (s.point < static_cast<uint32_t>(env.count) && s.tick >= env.points[s.point].tick) {
    if ((env.type & XM_ENV_LOOP) && static_cast<int>(s.point) == env.loopEnd) {
      s.point = env.loopStart;
      s.tick = env.points[s.point].tick;
    }
    const XmEnvelopePoint& p = env.points[s.point];
    if (static_cast<int>(s.point) == env.count - 1) {
      s.output = p.value;
      s.done = 1;
      return;
    }
    // A sustain point holds while the key is down. Returning before the tick advances keeps the
    // envelope there on each call.
    if ((env.type & XM_ENV_SUSTAIN) && static_cast<int>(s.point) == env.sustain && !keyReleased) {
      s.output = p.value;
      return;
    }
    s.increment = SegmentIncrement(p, env.points[s.point + 1]);
    s.value = p.value * 65536;
    s.point += 1;
  } else {
    s.value += s.increment;
  }
  s.output = s.value >> 16;
  s.tick += 1;
}

// Seeks to a tick by interpolating within its segment: points (0, 64) and (32, 0) at tick 16 give
// 2^22 - 2^21, an output of 32. A tick past the last point holds that point's value.
void XmEnvelopePosition(XmEnvelopeState& s, const XmEnvelope& env, int tick) {
  int j = 0;
  while (j + 1 < env.count && env.points[j + 1].tick < tick) ++j;
  if (j < env.count - 1) {
    const XmEnvelopePoint& a = env.points[j];
    s.tick = tick;
    s.increment = SegmentIncrement(a, env.points[j + 1]);
    s.value = a.value * 65536 + (tick - a.tick) * s.increment;
    s.output = s.value >> 16;
    s.point = j + 1;
    s.done = 0;
  } else {
    s.output = env.points[env.count - 1].value;
    s.done = 1;
  }
}

// Without a volume envelope, releasing the key silences the note at once. After release, fadeout
// falls from 65536 by the instrument's rate each tick, so a rate of 1024 reaches 0 in 64 ticks.
void XmEnvelopesAndFadeout(XmChannel& ch, const XmInstrument& inst) {
  if ((inst.volumeType & XM_ENV_ON) && !ch.volumeEnvelope.done) {
    XmEnvelopeStep(ch.volumeEnvelope, XmVolumeEnvelope(inst), ch.keyReleased);
    ch.pending |= XM_UPDATE_VOLUME;
  } else if (!(inst.volumeType & XM_ENV_ON) && ch.keyReleased) {
    ch.volumeEnvelope.output = 0;
  }
  if ((inst.panningType & XM_ENV_ON) && !ch.panningEnvelope.done) {
    XmEnvelopeStep(ch.panningEnvelope, XmPanningEnvelope(inst), ch.keyReleased);
    ch.pending |= XM_UPDATE_PANNING;
  }
  if (ch.keyReleased) {
    ch.fadeout = std::max(ch.fadeout - inst.fadeout, 0);
    ch.pending |= XM_UPDATE_VOLUME;
  }
}

// Values 0x10 to 0x50 set volume 0 to 64, and 0x51 to 0x5F do nothing. Above that, 6 and 8 slide
// down, 7 and 9 slide up, A and B set vibrato speed and depth, C sets panning to n * 16, D and E
// slide panning, and F starts a tone portamento.
void XmVolumeColumn(XmChannel& ch, uint8_t v) {
  if (v >= 0x10 && v <= 0x50) {
    ch.volume = v - 16;
    ch.pending |= XM_UPDATE_VOLUME;
    return;
  }
  if (v < 0x60) return;
  const int n = v & 15;
  switch (v >> 4) {
    case 6:
    case 8:
      ch.volume = std::max(ch.volume - n, 0);
      ch.pending |= XM_UPDATE_VOLUME;
      break;
    case 7:
    case 9:
      ch.volume = std::min(ch.volume + n, 64);
      ch.pending |= XM_UPDATE_VOLUME;
      break;
    case 10:
      ch.vibratoSpeed = static_cast<uint8_t>(n);
      break;
    case 11:
      ch.vibratoDepth = static_cast<uint8_t>(n);
      break;
    case 12:
      ch.panning = n * 16;
      ch.pending |= XM_UPDATE_PANNING;
      break;
    case 13:
      ch.panning = std::max(ch.panning - n, 0);
      ch.pending |= XM_UPDATE_PANNING;
      break;
    case 14:
      ch.panning = std::min(ch.panning + n, 255);
      ch.pending |= XM_UPDATE_PANNING;
      break;
    case 15:
      if (n) ch.portamentoSpeed = static_cast<uint8_t>(n * 16);
      ch.portamentoTarget = ch.targetPeriod;
      // Clearing the trigger makes the note slide to its period instead of restarting.
      ch.pending &= ~XM_UPDATE_TRIGGER;
      break;
  }
}

// Vibrato and tremolo phases restart with each note only while their waveform-control nibble is
// below 4.
void XmResetChannel(XmChannel& ch, const XmSample* sample) {
  ch.volume = sample->volume;
  ch.panning = sample->panning;
  ch.volumeEnvelope = XmEnvelopeState{0, 0, 0, 64, 0, 0};
  ch.panningEnvelope = XmEnvelopeState{0, 0, 0, 32, 0, 0};
  ch.keyReleased = 0;
  ch.fadeout = 65536;
  ch.autoVibratoPosition = 0;
  ch.autoVibratoSweep = 0;
  if ((ch.waveformControl & 15) < 4) ch.vibratoPosition = 0;
  if ((ch.waveformControl >> 4) < 4) ch.tremoloPosition = 0;
  ch.tremorCounter = 0;
  ch.pending |= XM_UPDATE_VOLUME | XM_UPDATE_PANNING;
}

void XmUpdateVoice(XmChannel& ch, XmSong* song) {
  if (ch.period + ch.periodOffset == 0) ch.pending &= ~XM_UPDATE_FREQUENCY;
  if (ch.pending & XM_UPDATE_TRIGGER) {
    XmVoice* voice = ch.voice;
    if (voice->sample) {
      // The sounding note ramps out on this voice while the new one starts on its partner.
      const int partner = voice->index < 32 ? voice->index + 32 : voice->index - 32;
      XmVoice* copy = &XmVoices()[partner];
      *copy = *voice;
      copy->index = partner;
      voice->volume = 0;
      voice->levelA = voice->levelB = 0;
      ch.voice = voice = copy;
    }
    voice->sample = ch.sample;
    if (ch.sample && uint64_t(voice->startOffset) >= uint64_t(ch.sample->loopStart) + ch.sample->loopLength)
      voice->startOffset = 0;
    voice->position = voice->startOffset;
    voice->fraction = 0;
    voice->direction = 1;
    voice->startOffset = 0;
    voice->rampedA = voice->rampedB = 0;
    voice->rampLeft = 0;
  }
  XmVoice* voice = ch.voice;
  if (ch.pending & XM_UPDATE_VOLUME) {
    float level = static_cast<float>(ch.volume + ch.volumeOffset) * static_cast<float>(ch.volumeEnvelope.output);
    level = level * static_cast<float>(ch.fadeout);
    level = level * static_cast<float>(song->globalVolume);
    // Divides by 2^35. Volume 64, envelope 64, fadeout 65536 and global volume 64 give 2^34 * 255
    // / 2^35, which comes to 127.
    level = level * 255.0f / 34359738368.0f;
    voice->volume = std::max(static_cast<int32_t>(level), 0);
    voice->levelA = voice->volume * (255 - voice->panning) / 255;
    voice->levelB = voice->volume * voice->panning / 255;
  }
  if (ch.pending & XM_UPDATE_PANNING) {
    // The panning envelope's distance from 32 is scaled by the room to the nearer edge. At panning
    // 128 each step is 4, so an output of 40 gives 160; at hard left or right the envelope has no
    // effect.
    const int p = std::clamp(
        ch.panning + ((128 - std::abs(ch.panning - 128)) / 32) * (ch.panningEnvelope.output - 32), 0, 255);
    voice->panning = p;
    voice->levelA = voice->volume * (255 - p) / 255;
    voice->levelB = voice->volume * p / 255;
  }
  if (ch.pending & XM_UPDATE_FREQUENCY) {
    const int64_t period = int64_t(ch.period) + ch.periodOffset;
    double f;
    if (song->flags & 1)
      f = 8363.0 * std::pow(2.0, (4608.0 - ch.period + ch.periodOffset) / 768.0);
    else
      f = period > 0 ? 14317056.0 / double(period) : 0.0;
    // Extreme periods would otherwise overflow the conversion and the step.
    f = std::clamp(f, 0.0, 16777216.0);
    voice->frequency = static_cast<int32_t>(f);
    // The step is frequency / kXmRate, split into a whole part and a 32-bit fraction, with the
    // frequency taken as at least 100.
    const uint32_t g = static_cast<uint32_t>(std::max(voice->frequency, 100));
    voice->step = g / kXmRate;
    voice->stepFraction = static_cast<uint32_t>((uint64_t(g % kXmRate) << 32) / kXmRate);
  }
  if (ch.pending & XM_UPDATE_RESTART) {
    voice->position = 0;
    voice->fraction = 0;
    voice->startOffset = 0;
  }
}
