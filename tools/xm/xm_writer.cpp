/*
 * Serialises a Module into XM bytes in this order: the fixed header with a 256-entry order table,
 * each pattern packed cell by cell, then each instrument's header, its sample headers and its
 * delta-coded sample data. Out appends little-endian values to one growing buffer. patch32
 * rewrites an instrument's size once its header length is known. The Module's header fields can
 * override the written counts, while the bodies always follow the actual vectors. The waveform
 * helpers and Tone/Drum build the sample data and one-sample instruments that feed it.
 */
#include "xm_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "whole_file.h"

namespace xmw {
namespace {

struct Out {
  std::vector<uint8_t> bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // Writes exactly n bytes, truncating a longer string and zero-padding a shorter one.
  void text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  // Requires at + 4 to be no more than the current size.
  void patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
};

// Sets mask bit i for each non-zero field and omits the zero fields. For example, note 49 with
// instrument 4 gives 0x83, 49, 4, and an empty cell becomes the single byte 0x80.
void PackCell(Out& o, const Cell& c) {
  const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
  uint8_t mask = 0;
  for (int i = 0; i < 5; ++i)
    if (fields[i]) mask |= 1 << i;
  // When all five fields are set, the plain five bytes are one shorter than the packed form. The
  // leading note byte tells this form apart as long as it is below 0x80.
  if (mask == 31) {
    for (uint8_t f : fields) o.u8(f);
    return;
  }
  o.u8(0x80 | mask);
  for (int i = 0; i < 5; ++i)
    if (fields[i]) o.u8(fields[i]);
}

void WriteEnvelope(Out& o, const Envelope& e) {
  // Always writes 12 (tick, value) pairs, zero-filling the unused ones.
  for (int i = 0; i < 12; ++i) {
    const auto p = i < static_cast<int>(e.points.size()) ? e.points[i] : std::pair<uint16_t, uint16_t>{0, 0};
    o.u16(p.first);
    o.u16(p.second);
  }
}

}  // namespace

std::vector<uint8_t> Write(const Module& m) {
  Out o;
  o.text("Extended Module: ", 17);
  o.text(m.name, 20);
  o.u8(0x1A);
  o.text("xmgen", 20);
  o.u16(0x0104);
  // The header size counts from this field: 20 bytes of fields plus the 256-byte order table make
  // 276.
  o.u32(276);
  o.u16(m.headerSongLength >= 0 ? m.headerSongLength : static_cast<unsigned>(m.orders.size()));
  o.u16(m.restart);
  o.u16(m.channels);
  o.u16(m.headerPatterns >= 0 ? m.headerPatterns : static_cast<unsigned>(m.patterns.size()));
  o.u16(m.headerInstruments >= 0 ? m.headerInstruments : static_cast<unsigned>(m.instruments.size()));
  o.u16(m.linear ? 1 : 0);
  o.u16(m.speed);
  o.u16(m.tempo);
  // The order table is fixed at 256 bytes and padded with zeros.
  for (int i = 0; i < 256; ++i) o.u8(i < static_cast<int>(m.orders.size()) ? m.orders[i] : 0);

  for (const Pattern& p : m.patterns) {
    Out packed;
    for (int r = 0; r < p.rows; ++r)
      for (int c = 0; c < m.channels; ++c)
        PackCell(packed, c < p.channels ? p.cells[static_cast<size_t>(r) * p.channels + c] : Cell{});
    // The pattern header length of 9 counts its own 4 bytes, the packing type, the row count and
    // the packed size.
    o.u32(9);
    o.u8(0);
    o.u16(p.rows);
    o.u16(static_cast<unsigned>(packed.bytes.size()));
    o.bytes.insert(o.bytes.end(), packed.bytes.begin(), packed.bytes.end());
  }

  for (const Instrument& in : m.instruments) {
    const size_t start = o.bytes.size();
    o.u32(0);  // size, patched below
    o.text(in.name, 22);
    o.u8(0);
    o.u16(static_cast<unsigned>(in.samples.size()));
    // An instrument without samples stops after its first 29 bytes.
    if (!in.samples.empty()) {
      o.u32(40);
      for (uint8_t s : in.noteSample) o.u8(s);
      WriteEnvelope(o, in.volume);
      WriteEnvelope(o, in.panning);
      o.u8(static_cast<unsigned>(in.volume.points.size()));
      o.u8(static_cast<unsigned>(in.panning.points.size()));
      o.u8(in.volume.sustain);
      o.u8(in.volume.loopStart);
      o.u8(in.volume.loopEnd);
      o.u8(in.panning.sustain);
      o.u8(in.panning.loopStart);
      o.u8(in.panning.loopEnd);
      o.u8(in.volume.type);
      o.u8(in.panning.type);
      o.u8(in.vibratoType);
      o.u8(in.vibratoSweep);
      o.u8(in.vibratoDepth);
      o.u8(in.vibratoRate);
      o.u16(in.fadeout);
      o.text("", 22);  // reserved
    }
    // The size includes the size field itself: 263 bytes with samples, 29 without.
    o.patch32(start, static_cast<uint32_t>(o.bytes.size() - start));
    for (const Sample& s : in.samples) {
      // Lengths and loop points are stored in bytes, so a 128-value 16-bit sample is written with
      // length 256.
      const uint32_t unit = s.sixteenBit ? 2 : 1;
      const uint32_t length = static_cast<uint32_t>(s.data.size());
      o.u32(length * unit);
      o.u32(s.loop ? s.loopStart * unit : 0);
      o.u32(s.loop ? s.loopLength * unit : 0);
      o.u8(s.volume);
      o.u8(static_cast<uint8_t>(s.finetune));
      // The low bits hold the loop kind (0, 1 or 2), and bit 4 marks 16-bit data.
      o.u8(s.loop | (s.sixteenBit ? 16 : 0));
      o.u8(s.panning);
      o.u8(static_cast<uint8_t>(s.relativeNote));
      o.u8(0);
      o.text("", 22);
    }
    // All of an instrument's sample headers come before any of its sample data.
    for (const Sample& s : in.samples) {
      int previous = 0;
      // Each value is stored as its difference from the previous one, starting from 0 and
      // wrapping. For example, 9000 followed by -9000 is written as 9000, then -18000 as 0xB9B0.
      for (int16_t v : s.data) {
        if (s.sixteenBit) {
          o.u16(static_cast<uint16_t>(v - previous));
          previous = v;
        } else {
          const int b = v >> 8;
          o.u8(static_cast<uint8_t>(b - previous));
          previous = b;
        }
      }
    }
  }
  return o.bytes;
}

bool WriteFile(const Module& module, const std::string& path) { return kvr_tools::WriteWholeFile(path, Write(module)); }

// The first period/2 values of each cycle are high. For an odd period, the low half is one value
// longer.
std::vector<int16_t> Square(int period, int cycles, int amplitude) {
  std::vector<int16_t> v;
  for (int c = 0; c < cycles; ++c)
    for (int i = 0; i < period; ++i) v.push_back(static_cast<int16_t>(i < period / 2 ? amplitude : -amplitude));
  return v;
}

std::vector<int16_t> Saw(int period, int cycles, int amplitude) {
  std::vector<int16_t> v;
  for (int c = 0; c < cycles; ++c)
    for (int i = 0; i < period; ++i) v.push_back(static_cast<int16_t>(-amplitude + 2 * amplitude * i / period));
  return v;
}

std::vector<int16_t> Sine(int period, int cycles, int amplitude) {
  std::vector<int16_t> v;
  for (int c = 0; c < cycles; ++c)
    for (int i = 0; i < period; ++i)
      v.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * i / period))));
  return v;
}

std::vector<int16_t> Noise(int length, uint32_t seed, int amplitude) {
  std::vector<int16_t> v;
  uint32_t state = seed;
  for (int i = 0; i < length; ++i) {
    // A fixed linear congruential step, so the same seed always gives the same burst.
    state = state * 214013u + 2531011u;
    const double envelope = std::exp(-5.0 * i / length);
    // Bits 16 to 30 are centred to the range -16384 to 16383, then scaled to amplitude. The
    // exponential makes the burst decay from 1 to about e^-5 by the end.
    const int r = static_cast<int>((state >> 16) & 0x7FFF) - 16384;
    v.push_back(static_cast<int16_t>(r * amplitude / 16384 * envelope));
  }
  return v;
}

std::vector<int16_t> Kick(int length, int amplitude) {
  std::vector<int16_t> v;
  double phase = 0;
  for (int i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / length;
    // The frequency falls linearly from 180 Hz to 40 Hz at 8363 Hz playback. Accumulating the
    // phase keeps the sweep continuous.
    phase += 2 * M_PI * (180.0 - 140.0 * t) / 8363.0;
    v.push_back(static_cast<int16_t>(amplitude * std::exp(-4.0 * t) * std::sin(phase)));
  }
  return v;
}

// The loop covers the whole waveform. The all-zero noteSample map sends every note to sample 0.
Instrument Tone(const std::string& name, std::vector<int16_t> cycle, Loop loop) {
  Instrument in;
  in.name = name;
  Sample s;
  s.loop = loop;
  s.loopStart = 0;
  s.loopLength = static_cast<uint32_t>(cycle.size());
  s.data = std::move(cycle);
  in.samples.push_back(std::move(s));
  return in;
}

Instrument Drum(const std::string& name, std::vector<int16_t> data) {
  Instrument in;
  in.name = name;
  Sample s;
  s.data = std::move(data);
  in.samples.push_back(std::move(s));
  return in;
}

}  // namespace xmw
