/*
 * Builds the XM test modules: Basic gives a one-pattern module with instruments "square" and
 * "enveloped", Effect puts one note and one effect on row 0 of channel 0, and Corpus serialises
 * each variant with Write under a file name. Several blocks edit one Module between Add calls, so
 * each later file keeps the earlier edits. The last blocks build malformed or out-of-range files
 * for the loader, some by cutting written bytes. Stress fills 32 channels for timing.
 */
#include "xm_corpus.h"

#include <utility>


namespace xmw {
namespace {

// Every note plays sample 0; the envelope falls from 64 to 32 by tick 4, holds at sustain point 2
// (tick 8) until key off, then reaches 0 at tick 16 while fadeout lowers it.
Instrument EnvelopeInstrument() {
  Instrument in = Tone("enveloped", Square(32, 8));
  for (uint8_t& s : in.noteSample) s = 0;
  in.volume.points = {{0, 64}, {4, 32}, {8, 32}, {16, 0}};
  in.volume.sustain = 2;
  in.volume.type = 1 | 2;
  in.fadeout = 0x400;
  return in;
}

// Type 1 | 4 enables the envelope with a loop over points 0 to 2, so the volume goes 64, 0, 64
// every four ticks.
Instrument LoopEnvelopeInstrument() {
  Instrument in = Tone("looping envelope", Square(32, 8));
  in.volume.points = {{0, 64}, {2, 0}, {4, 64}};
  in.volume.loopStart = 0;
  in.volume.loopEnd = 2;
  in.volume.type = 1 | 4;
  return in;
}

// One effect in row 0 on C-4.
Module Effect(uint8_t effect, uint8_t parameter, uint8_t volume = 0) {
  Module m = Basic();
  // Cells are {note, instrument, volume column, effect, parameter}; a volume of 0 leaves the
  // volume column empty.
  m.patterns[0].at(0, 0) = {kC4, 1, volume, effect, parameter};
  return m;
}

// Write's bytes are stored now, so later edits to m do not change this entry.
void Add(std::vector<CorpusFile>& out, const std::string& name, const Module& m) { out.push_back({name, Write(m)}); }

}  // namespace

// Cells name instruments from 1: "square" is 1, the enveloped one 2, and the next one pushed 3.
Module Basic(int channels, int rows) {
  Module m;
  m.name = "corpus";
  m.channels = channels;
  m.patterns.emplace_back(rows, channels);
  Instrument square = Tone("square", Square(32, 16));
  m.instruments.push_back(square);
  m.instruments.push_back(EnvelopeInstrument());
  return m;
}

std::vector<CorpusFile> Corpus() {
  std::vector<CorpusFile> out;
  Add(out, "arpeggio.xm", Effect(0x0, 0x47));
  Add(out, "porta_up.xm", Effect(0x1, 0x02));
  Add(out, "porta_down.xm", Effect(0x2, 0x02));
  {
    Module m = Basic();
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0, 0};
    // Row 1 slides from C-4 toward kC4 + 4; the second file reuses m with a slower slide and
    // effect 5 on row 2 adding a volume slide.
    m.patterns[0].at(1, 0) = {kC4 + 4, 0, 0, 0x3, 0x10};
    Add(out, "tone_porta.xm", m);
    m.patterns[0].at(1, 0) = {kC4 + 4, 0, 0, 0x3, 0x04};
    m.patterns[0].at(2, 0) = {0, 0, 0, 0x5, 0x02};
    Add(out, "tone_porta_volslide.xm", m);
  }
  Add(out, "vibrato.xm", Effect(0x4, 0x48));
  {
    // Vibrato speed 4, depth 8, continued on row 1 by effect 6 with a volume slide.
    Module m = Effect(0x4, 0x48);
    m.patterns[0].at(1, 0) = {0, 0, 0, 0x6, 0x02};
    Add(out, "vibrato_volslide.xm", m);
  }
  Add(out, "tremolo.xm", Effect(0x7, 0x48, 0x30));
  // E4x sets the vibrato waveform and E7x the tremolo's; control >> 4 picks row 1's effect, e.g.
  // 0x72 gives tremolo 0x48.
  for (const auto& [name, control] : {std::pair<const char*, uint8_t>{"vibrato_ramp.xm", 0x41},
                                      std::pair<const char*, uint8_t>{"vibrato_square.xm", 0x42},
                                      std::pair<const char*, uint8_t>{"tremolo_square.xm", 0x72}}) {
    Module m = Effect(0xE, control, 0x30);
    m.patterns[0].at(1, 0) = {0, 0, 0, static_cast<uint8_t>(control >> 4 == 4 ? 0x4 : 0x7), 0x48};
    Add(out, name, m);
  }
  {
    // Pushed third, so the note names instrument 3.
    Module m = Basic();
    Instrument in = Tone("auto vibrato", Square(32, 8));
    in.vibratoType = 1;
    in.vibratoDepth = 8;
    in.vibratoRate = 64;
    m.instruments.push_back(in);
    m.patterns[0].at(0, 0) = {kC4, 3, 0, 0, 0};
    Add(out, "auto_vibrato.xm", m);
  }
  Add(out, "panning.xm", Effect(0x8, 0x40));
  {
    // Sample offset 0x02 starts the note 2 × 256 samples in, on a replaced instrument 1.
    Module m = Effect(0x9, 0x02);
    m.instruments[0] = Drum("long", Saw(64, 32));
    Add(out, "offset.xm", m);
  }
  Add(out, "volslide_down.xm", Effect(0xA, 0x0F));
  Add(out, "volslide_up.xm", Effect(0xA, 0x20, 0x30));
  {
    // One channel, three 4-row patterns as orders 0, 1, 2: B02 jumps to order 2, D02 breaks to row
    // 2 of the next pattern, B09 names order 9, past the last.
    Module m = Basic(1, 4);
    m.patterns.emplace_back(4, 1);
    m.patterns.emplace_back(4, 1);
    m.orders = {0, 1, 2};
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0xB, 0x02};
    Add(out, "jump.xm", m);
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0xD, 0x02};
    Add(out, "break.xm", m);
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0xB, 0x09};
    Add(out, "jump_past_end.xm", m);
  }
  {
    Module m = Basic(2, 8);
    m.patterns.emplace_back(8, 2);
    m.patterns.emplace_back(8, 2);
    m.orders = {0, 1, 2};
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0xB, 0x02};
    m.patterns[0].at(0, 1) = {0, 0, 0, 0xD, 0x05};
    Add(out, "jump_break.xm", m);
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0, 0};
    m.patterns[0].at(0, 1) = {0, 0, 0, 0xD, 0x20};  // row 20 of an 8-row pattern
    Add(out, "break_past_rows.xm", m);
  }
  Add(out, "set_volume.xm", Effect(0xC, 0x20));
  Add(out, "set_volume_loud.xm", Effect(0xC, 0x80));
  Add(out, "fine_porta_up.xm", Effect(0xE, 0x12));
  Add(out, "fine_porta_down.xm", Effect(0xE, 0x22));
  {
    Module m = Basic();
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0xE, 0x5F};
    m.patterns[0].at(1, 0) = {kC4, 1, 0, 0, 0};
    Add(out, "finetune.xm", m);
  }
  {
    Module m = Basic(1, 4);
    // E60 marks row 0 as the loop start and E62 on row 1 loops back twice.
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0xE, 0x60};
    m.patterns[0].at(1, 0) = {0, 0, 0, 0xE, 0x62};
    Add(out, "pattern_loop.xm", m);
  }
  Add(out, "fine_panning.xm", Effect(0xE, 0x84));
  Add(out, "fine_volslide_up.xm", Effect(0xE, 0xA2, 0x30));
  Add(out, "fine_volslide_down.xm", Effect(0xE, 0xB2, 0x30));
  Add(out, "retrigger.xm", Effect(0xE, 0x93));
  Add(out, "note_cut.xm", Effect(0xE, 0xC2));
  Add(out, "note_delay.xm", Effect(0xE, 0xD2, 0x30));
  Add(out, "pattern_delay.xm", Effect(0xE, 0xE1));
  // F00 asks for speed 0; F40 is at least 0x20, so it sets the tempo to 64.
  Add(out, "speed_zero.xm", Effect(0xF, 0x00));
  Add(out, "tempo.xm", Effect(0xF, 0x40));
  Add(out, "global_volume.xm", Effect(0x10, 0x20));
  {
    Module m = Basic();
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0x10, 0x40};
    m.patterns[0].at(1, 0) = {0, 0, 0, 0x11, 0x02};
    Add(out, "global_slide.xm", m);
  }
  {
    Module m = Basic();
    // keyoff plays instrument 1 and keyoff_envelope instrument 2, whose sustain the key off
    // releases; keyoff_effect replaces row 2's whole cell, leaving effect 0x14 alone.
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0, 0};
    m.patterns[0].at(2, 0) = {kKeyOff, 0, 0, 0, 0};
    Add(out, "keyoff.xm", m);
    m.patterns[0].at(0, 0) = {kC4, 2, 0, 0, 0};
    Add(out, "keyoff_envelope.xm", m);
    m.patterns[0].at(2, 0) = {0, 0, 0, 0x14, 0x00};
    Add(out, "keyoff_effect.xm", m);
  }
  {
    Module m = Basic();
    m.instruments.push_back(LoopEnvelopeInstrument());
    m.patterns[0].at(0, 0) = {kC4, 3, 0, 0, 0};
    Add(out, "envelope_loop.xm", m);
  }
  {
    Module m = Basic();
    m.patterns[0].at(0, 0) = {kC4, 2, 0, 0x15, 0x06};
    Add(out, "envelope_position.xm", m);
  }
  // Pxy slides panning right by x or left by y: 0x04 goes left by 4, 0x20 right by 2.
  Add(out, "panning_slide_left.xm", Effect(0x19, 0x04));
  Add(out, "panning_slide_right.xm", Effect(0x19, 0x20));
  Add(out, "multi_retrigger.xm", Effect(0x1B, 0x13));
  Add(out, "tremor.xm", Effect(0x1D, 0x12));
  Add(out, "extra_fine_up.xm", Effect(0x21, 0x11));
  Add(out, "extra_fine_down.xm", Effect(0x21, 0x21));
  // Volume-column commands: 0x30 sets volume 32, 0x6y slides down by y, 0x8y fine-slides down by
  // y; the slide-up pair below starts from 0x20, volume 16.
  Add(out, "volcol_set.xm", Effect(0, 0, 0x30));
  Add(out, "volcol_slide_down.xm", Effect(0, 0, 0x65));
  Add(out, "volcol_fine_down.xm", Effect(0, 0, 0x84));
  {
    Module m = Effect(0, 0, 0x20);
    m.patterns[0].at(1, 0) = {0, 0, 0x75, 0, 0};
    Add(out, "volcol_slide_up.xm", m);
    m.patterns[0].at(1, 0) = {0, 0, 0x94, 0, 0};
    Add(out, "volcol_fine_up.xm", m);
  }
  Add(out, "volcol_panning.xm", Effect(0, 0, 0xC4));
  Add(out, "volcol_pan_left.xm", Effect(0, 0, 0xD2));
  Add(out, "volcol_pan_right.xm", Effect(0, 0, 0xE2));
  {
    Module m = Basic();
    // Volume column 0xA4 sets vibrato speed 4, and 0xB8 on row 1 depth 8.
    m.patterns[0].at(0, 0) = {kC4, 1, 0xA4, 0, 0};
    m.patterns[0].at(1, 0) = {0, 0, 0xB8, 0, 0};
    Add(out, "volcol_vibrato.xm", m);
  }
  {
    Module m = Basic();
    m.linear = false;
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0, 0};
    Add(out, "amiga.xm", m);
    m.patterns[0].at(0, 0) = {kC4, 1, 0, 0x0, 0x47};
    Add(out, "amiga_arpeggio.xm", m);
  }

  // Loader edge cases.
  {
    Module m = Basic();
    m.instruments[0].samples.assign(17, m.instruments[0].samples[0]);
    Add(out, "too_many_samples.xm", m);
  }
  {
    std::vector<uint8_t> bytes = Write(Effect(0, 0));
    std::vector<uint8_t> wrong = bytes;
    // Changes one byte inside the ID text at the file's start.
    wrong[9] = 'm';
    out.push_back({"wrong_id.xm", wrong});
    out.push_back({"short.xm", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40)});
    // Drops the last 101 bytes, so the file ends early.
    out.push_back({"truncated_sample.xm", std::vector<uint8_t>(bytes.begin(), bytes.end() - 101)});
  }
  {
    Module m = Basic();
    m.orders = {0, 3};
    Add(out, "order_past_patterns.xm", m);
  }
  {
    Module m = Basic();
    m.headerSongLength = 0;
    Add(out, "song_length_zero.xm", m);
  }
  {
    Module m = Basic(40, 4);
    for (int c = 0; c < 40; ++c) m.patterns[0].at(0, c) = {static_cast<uint8_t>(kC4 + c % 12), 1, 0, 0, 0};
    m.patterns[0].at(1, 39) = {0, 0, 0, 0xF, 0x01};  // beyond the 32 mixed channels: never read
    Add(out, "forty_channels.xm", m);
  }
  {
    Module m = Basic();
    m.instruments.push_back(Instrument{});
    m.patterns[0].at(0, 0) = {kC4, 3, 0, 0, 0};
    Add(out, "empty_instrument.xm", m);
  }
  {
    Module m = Basic();
    // The same sample changes between Adds: both_loop_bits sets forward and ping-pong at once, and
    // the last two keep its 16 values and loop length 100.
    Sample& s = m.instruments[0].samples[0];
    s.sixteenBit = false;
    s.data = {256, 512, -256, 0};
    s.loop = kNoLoop;
    Add(out, "eight_bit.xm", m);
    s.data = Saw(16, 1);
    s.sixteenBit = true;
    s.loop = static_cast<Loop>(kForward | kPingPong);
    s.loopStart = 4;
    s.loopLength = 8;
    Add(out, "both_loop_bits.xm", m);
    s.loop = kForward;
    s.loopStart = 10;
    s.loopLength = 100;  // past the end of a 16-value sample
    Add(out, "loop_past_end.xm", m);
    s.loopStart = 40;
    Add(out, "loop_start_past_end.xm", m);
  }
  return out;
}

Module Stress() {
  Module m;
  m.name = "stress";
  m.channels = 32;
  m.speed = 3;
  m.tempo = 125;
  m.instruments.push_back(Tone("saw", Saw(32, 64), kForward));
  m.instruments.push_back(Tone("pingpong", Sine(48, 16), kPingPong));
  m.instruments.push_back(Drum("noise", Noise(6000, 7)));
  Pattern p(64, 32);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 32; ++c)
      p.at(r, c) = {static_cast<uint8_t>(25 + (r * 7 + c * 5) % 48), static_cast<uint8_t>(1 + c % 3), 0x30, 0x8,
                    static_cast<uint8_t>(c * 8)};
  m.patterns.push_back(p);
  // 8 orders × 64 rows × 3 ticks make 1536 ticks of 0.02 s each at tempo 125, 30.7 s.
  m.orders.assign(8, 0);  // about 31 s, long enough to time
  return m;
}

}  // namespace xmw
