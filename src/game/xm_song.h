// The game's XM music player: the in-memory song that the loader builds from a module file, and
// the loader's interface. Playback (xm_player.h) and the row and effect processing (xm_tick.cpp)
// work on these records only.
#pragma once

#include <cstdint>

struct XmSong;
typedef void (*XmTickFunction)(XmSong* song);

// One cell of a pattern: note (1-96, 255 key off, 0 none), instrument (1-128, 0 none),
// volume column, effect number, effect parameter.
struct XmCell {
  uint8_t note, instrument, volume, effect, parameter;
};

struct XmPattern {
  int32_t rows;
  XmCell* cells;  // rows x stored channels, row by row
};

enum XmLoopType : uint8_t { XM_LOOP_NONE = 1, XM_LOOP_FORWARD = 2, XM_LOOP_PINGPONG = 4 };

struct XmSample {
  int16_t* data;  // length + 8 values, zero after the sample except the loop guard
  uint32_t length, loopStart, loopLength;
  uint8_t volume;
  int8_t finetune;
  uint8_t panning;
  uint8_t bits;
  uint8_t loopType;
  int8_t relativeNote;
};

enum XmEnvelopeType : uint8_t { XM_ENV_ON = 1, XM_ENV_SUSTAIN = 2, XM_ENV_LOOP = 4 };

constexpr int kXmEnvelopePoints = 12;
constexpr int kXmSamplesPerInstrument = 16;

struct XmEnvelopePoint {
  uint16_t tick, value;
};

struct XmInstrument {
  int32_t sampleCount;
  XmSample* samples[kXmSamplesPerInstrument];  // unused slots point at the shared empty sample
  uint8_t noteSample[96];
  XmEnvelopePoint volumePoints[kXmEnvelopePoints];
  XmEnvelopePoint panningPoints[kXmEnvelopePoints];
  uint8_t volumeCount, panningCount;
  uint8_t volumeSustain, volumeLoopStart, volumeLoopEnd;
  uint8_t panningSustain, panningLoopStart, panningLoopEnd;
  uint8_t volumeType, panningType;
  uint8_t vibratoType, vibratoSweep, vibratoDepth, vibratoRate;
  uint16_t fadeout;
};

struct XmSong {
  XmPattern* patterns;
  XmInstrument* instruments;
  int32_t samplesLeftInTick;
  int32_t samplesPerTick;
  int16_t songLength;
  int16_t restartPosition;
  int16_t channels;      // channels per row in the file
  int16_t cellChannels;  // channels stored per row: the first 32 of the file's
  int32_t referencedPatterns;
  int32_t patternCount;
  int16_t instrumentCount;
  int16_t flags;  // bit 0: linear frequency table
  int16_t defaultSpeed;
  int16_t defaultTempo;
  uint8_t orderTable[256];
  uint8_t defaultGlobalVolume;
  int32_t globalVolume;
  uint8_t globalSlideMemory;
  int32_t tick;
  int32_t speed;
  int32_t tempo;
  int32_t row;
  int32_t orderPosition;
  int32_t patternDelayTicks;
  int32_t nextRow;
  int32_t nextOrderPosition;
  int32_t elapsedMilliseconds;
  XmTickFunction tickFunction;
};

// The sample every empty instrument slot points at: length 0, never freed.
XmSample* XmEmptySample();

// File access of the loader: fopen(path, "rb") with '\' read as '/', fclose, fread, and fseek
// with origin 0 (start), 1 (current) or 2 (end), ftell.
typedef void* (*XmFileOpenFn)(const char* path);
typedef void (*XmFileCloseFn)(void* handle);
typedef uint32_t (*XmFileReadFn)(void* buffer, uint32_t size, void* handle);
typedef void (*XmFileSeekFn)(void* handle, long offset, int origin);
typedef long (*XmFileTellFn)(void* handle);

struct XmFileCallbacks {
  XmFileOpenFn open;
  XmFileCloseFn close;
  XmFileReadFn read;
  XmFileSeekFn seek;
  XmFileTellFn tell;
};

// Installs the standard runtime's file functions as the five callbacks.
void XmSetFileCallbacks();
const XmFileCallbacks& XmGetFileCallbacks();
bool XmFileCallbacksSet();

// A new song, or null when the file cannot be opened or is not a valid module.
XmSong* XmLoadSong(const char* path);

// Where the loader's warnings go, one line of text each (no line end): a module that ends before
// the patterns or sample data its headers declare loads with what it has, and the loader names
// the first thing cut. Null, the default, sends them to OutputDebugStringA.
typedef void (*XmWarningFn)(const char* text);
void XmSetWarningCallback(XmWarningFn warn);
// False for null. Otherwise stops the playback and frees the song.
bool XmFreeSong(XmSong* song);
