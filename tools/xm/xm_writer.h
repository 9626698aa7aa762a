// XM writer for authoring: modules described in memory (patterns of cells, instruments with
// envelopes and synthesised samples) and serialised in the FastTracker 2 layout with packed
// patterns and delta-coded sample data. Used by xmgen (the game's songs and the test corpus),
// by the tests and by the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xmw {

constexpr uint8_t kC4 = 49;  // note value of C-4
constexpr uint8_t kKeyOff = 97;

struct Cell {
  uint8_t note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};

struct Pattern {
  int rows = 64;
  int channels = 0;
  std::vector<Cell> cells;  // rows x channels
  Pattern() = default;
  Pattern(int rowCount, int channelCount)
      : rows(rowCount), channels(channelCount), cells(static_cast<size_t>(rowCount) * channelCount) {}
  Cell& at(int row, int channel) { return cells[static_cast<size_t>(row) * channels + channel]; }
};

enum Loop : uint8_t { kNoLoop = 0, kForward = 1, kPingPong = 2 };

struct Sample {
  std::vector<int16_t> data;
  bool sixteenBit = true;  // else stored as 8-bit (values >> 8)
  Loop loop = kNoLoop;
  uint32_t loopStart = 0, loopLength = 0;  // in samples
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

struct Envelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value)
  uint8_t sustain = 0, loopStart = 0, loopEnd = 0;
  uint8_t type = 0;  // 1 on, 2 sustain, 4 loop
};

struct Instrument {
  std::string name;
  std::vector<Sample> samples;
  uint8_t noteSample[96] = {};
  Envelope volume, panning;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  uint16_t fadeout = 0;  // as stored in the file
};

struct Module {
  std::string name = "untitled";
  int channels = 4;
  bool linear = true;
  int speed = 6, tempo = 125;
  int restart = 0;
  std::vector<uint8_t> orders = {0};
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
  // Header values written in place of the derived ones (loader edge cases); -1 keeps them.
  int headerPatterns = -1, headerInstruments = -1, headerSongLength = -1;
};

std::vector<uint8_t> Write(const Module& module);
bool WriteFile(const Module& module, const std::string& path);

// Synthesised one-cycle or one-shot waveforms at 16-bit scale.
std::vector<int16_t> Square(int period, int cycles, int amplitude = 12000);
std::vector<int16_t> Saw(int period, int cycles, int amplitude = 12000);
std::vector<int16_t> Sine(int period, int cycles, int amplitude = 12000);
// A decaying noise burst (snare, hat) or a falling sine (kick); deterministic.
std::vector<int16_t> Noise(int length, uint32_t seed, int amplitude = 12000);
std::vector<int16_t> Kick(int length, int amplitude = 20000);

// A looping instrument of one waveform, every note on sample 0.
Instrument Tone(const std::string& name, std::vector<int16_t> cycle, Loop loop = kForward);
// A one-shot instrument.
Instrument Drum(const std::string& name, std::vector<int16_t> data);

}  // namespace xmw
