// XM playback: the voice and channel records, the mixer, the tick engine and the player that
// keeps a looping ring of 16-bit stereo blocks filled on the wave output device from a mixer
// thread. One player exists per process. Depends on the wave-output and Win32 layers only; the
// mixer thread never allocates, and nothing but the mixer thread touches a playing song.
//
// Stereo: a voice's level A goes to the first interleaved output channel (left) and is the
// level scaled by (255 - panning) / 255, level B the second (right) scaled by panning / 255, so
// panning 0 is heard on the left only and 255 on the right only, as in every tracker.
#pragma once

#include <cstdint>

#include "xm_song.h"

constexpr int kXmRate = 44100;
constexpr int kXmBlockFrames = (kXmRate * 20 / 1000 + 3) / 4 * 4;  // 884, about 20 ms
constexpr int kXmRingBlocks = 100;
constexpr int kXmRingFrames = kXmBlockFrames * kXmRingBlocks;
constexpr int kXmRampFrames = kXmRate * 128 / 44100;
constexpr int kXmChannels = 32;
constexpr int kXmVoiceTable = 256;
constexpr int kXmMixedVoices = 64;

struct XmVoice {
  int32_t index;
  int32_t frequency;
  int32_t volume;   // 0-127
  int32_t panning;  // 0-255
  uint32_t startOffset;
  XmSample* sample;  // null: silent, not mixed
  int32_t levelA, levelB;
  uint32_t position, fraction;
  uint32_t stepFraction, step;
  int32_t direction;  // 1 forward, 2 backward
  int32_t lastA, lastB;
  int32_t rampedA, rampedB;  // levels x 256
  float incrementA, incrementB;
  int32_t rampLeft;
};

enum XmPending : uint8_t {
  XM_UPDATE_FREQUENCY = 1,
  XM_UPDATE_VOLUME = 2,
  XM_UPDATE_PANNING = 4,
  XM_UPDATE_TRIGGER = 8,
  XM_UPDATE_RESTART = 0x20,
};

struct XmEnvelopeState {
  uint32_t tick, point;
  int32_t value;   // 16.16
  int32_t output;  // 0-64
  int32_t increment;
  uint8_t done;
};

struct XmChannel {
  uint8_t noteIndex;
  uint8_t pending;
  XmVoice* voice;
  XmSample* sample;
  int32_t period;
  int32_t volume;
  int32_t panning;
  int32_t volumeOffset;
  int32_t periodOffset;
  XmEnvelopeState volumeEnvelope, panningEnvelope;
  int32_t fadeout;
  int32_t autoVibratoPosition, autoVibratoSweep;
  uint8_t keyReleased;
  uint8_t instrumentIndex;
  uint8_t note;
  int32_t targetPeriod;
  uint8_t lastEffect;
  int32_t sampleOffsetMemory;
  uint8_t portaDownMemory, portaUpMemory, extraFineDownMemory, extraFineUpMemory;
  uint8_t volumeSlideMemory, panningSlideMemory, retriggerVolume, retriggerInterval;
  int32_t portamentoTarget;
  uint8_t portamentoSpeed;
  int8_t vibratoPosition;
  uint8_t vibratoSpeed, vibratoDepth;
  int8_t tremoloPosition;
  uint8_t tremoloSpeed, tremoloDepth;
  uint8_t tremorCounter, tremorOn, tremorOff;
  int32_t loopRow, loopCounter;
  uint8_t waveformControl;
  uint8_t fineVolumeSlideMemory, finePortaUpMemory, finePortaDownMemory;
};

// The process-wide tables the tick engine and the mixer work on.
XmVoice* XmVoices();
XmChannel* XmChannels();

bool XmPlaySong(XmSong* song);
bool XmStopSong();
void XmSetTempo(XmSong* song, int bpm);

// The song's tick function: one tick of rows, effects, envelopes and voice updates.
void XmTick(XmSong* song);

// Offline rendering through the same mixer, for tools and tests: resets the song and the
// voices as XmPlaySong does, then each XmRenderBlock mixes the next block (kXmBlockFrames
// stereo frames) into `out`. Not for use while a song plays on the device.
bool XmRenderStart(XmSong* song);
void XmRenderBlock(int16_t* out);
void XmRenderStop();

// Internal to the player, shared by its files.
void XmResetPlayback(XmSong* song);
void XmMixBlock(XmSong* song, float* mix, int16_t* out);
void XmMixVoices(int frames, float* mix);
void XmClip(int count, const float* in, int16_t* out);
