/*
 * Builds the game's songs as in-memory modules from one shared six-instrument band. Compose gives
 * each song six channels, the style's speed and tempo, and one generated 64-row pattern per chord
 * root, played in order and looping back to order 0. Bar places drums on channels 0 to 2, bass on
 * 3, a lead on 4 and a pad on 5. Each pattern is derived only from the style, its chord root and
 * its index in the song.
 */
#include "xm_songs.h"

namespace xmw {
namespace {

// These values must follow the order in which Band pushes instruments, because XM instrument
// numbers are 1-based positions in that list.
enum { kLead = 1, kBass, kPad, kKick, kSnare, kHat };

// Instruments shared by the songs: C-4 plays one 32-sample cycle at 8363 Hz (about 261 Hz).
std::vector<Instrument> Band() {
  std::vector<Instrument> band;
  Instrument lead = Tone("lead", Square(32, 4, 9000));
  lead.volume.points = {{0, 64}, {8, 40}, {40, 32}, {80, 0}};
  lead.volume.sustain = 2;
  // Type 1|2 turns the envelope on with a sustain at point 2 (tick 40, value 32). The note holds
  // there until a key-off, then fades out at the fadeout rate.
  lead.volume.type = 1 | 2;
  lead.fadeout = 0x200;
  lead.vibratoType = 0;
  lead.vibratoSweep = 16;
  lead.vibratoDepth = 4;
  lead.vibratoRate = 8;
  band.push_back(lead);
  Instrument bass = Tone("bass", Saw(64, 2, 12000));
  bass.samples[0].relativeNote = 12;  // a 64-sample cycle sounds an octave low: correct it
  band.push_back(bass);
  // The pad is stored as 8-bit, so its values keep only their top byte.
  Instrument pad = Tone("pad", Sine(32, 8, 8000), kPingPong);
  pad.samples[0].sixteenBit = false;
  pad.volume.points = {{0, 0}, {24, 48}, {48, 40}, {96, 0}};
  pad.volume.sustain = 2;
  pad.volume.type = 1 | 2;
  // The panning envelope loops between points 0 and 2 (ticks 0 to 64), swinging from 16 to 48 and
  // back. Type 1|4 turns it on with that loop.
  pad.panning.points = {{0, 16}, {32, 48}, {64, 16}};
  pad.panning.loopStart = 0;
  pad.panning.loopEnd = 2;
  pad.panning.type = 1 | 4;
  pad.fadeout = 0x100;
  band.push_back(pad);
  band.push_back(Drum("kick", Kick(3000)));
  Instrument snare = Drum("snare", Noise(4000, 11, 14000));
  snare.samples[0].sixteenBit = false;
  band.push_back(snare);
  Instrument hat = Drum("hat", Noise(900, 23, 6000));
  // 160 sits right of the centre value of 128 that the other samples keep.
  hat.samples[0].panning = 160;
  band.push_back(hat);
  return band;
}

struct Style {
  int speed, tempo;
  std::vector<int> chords;  // root semitone above C of each pattern's bar pairs
  bool minor;
  int leadEvery;  // rows between lead notes
  bool busyDrums;
};

// Fills one 64-row, 6-channel pattern in which rows fall into beats of 16.
Pattern Bar(const Style& st, int root, int variation) {
  Pattern p(64, 6);
  const int third = st.minor ? 3 : 4;
  const int base = 37 + root;  // C-3 + root
  for (int r = 0; r < 64; ++r) {
    const int beat = r % 16;
    // The kick plays on row 0 of each beat, and busy styles add a second kick on row 10.
    if (beat == 0 || (st.busyDrums && beat == 10)) p.at(r, 0) = {static_cast<uint8_t>(kC4), kKick, 0, 0, 0};
    if (beat == 8) p.at(r, 1) = {static_cast<uint8_t>(kC4), kSnare, 0x38, 0, 0};
    if (r % (st.busyDrums ? 2 : 4) == 2) p.at(r, 2) = {static_cast<uint8_t>(kC4 + 12), kHat, 0x20, 0, 0};
    // The bass plays an octave below base every 8 rows, alternating the root with the fifth. For
    // example, r = 8 gives (8 / 8) % 2 = 1, so the note is base - 12 + 7.
    if (r % 8 == 0) p.at(r, 3) = {static_cast<uint8_t>(base - 12 + ((r / 8) % 2 ? 7 : 0)), kBass, 0x40, 0, 0};
    // Two rows before the next bass note, effect A with parameter 04 slides the volume down. The
    // empty note and instrument leave the sounding note alone.
    if (r % 8 == 6) p.at(r, 3) = {0, 0, 0, 0xA, 0x04};
    if (r % st.leadEvery == 0) {
      static const int steps[] = {0, 7, 12, 7, 3, 5, 7, 10};
      // The variation offsets the walk, so each pattern starts on a different step. With leadEvery
      // 4, variation 1 and r = 8, the index is (2 + 1) % 8 = 3, so the step is 7.
      int step = steps[(r / st.leadEvery + variation) % 8];
      // Step 3 becomes the style's third, which makes the melody minor or major.
      if (step == 3) step = third;
      // Effect 4 with parameter 0x24 adds vibrato to every lead note.
      p.at(r, 4) = {static_cast<uint8_t>(base + 12 + step), kLead, 0, 0x4, 0x24};
    }
    // The key-off on the row before each lead note starts the envelope release. It is skipped when
    // leadEvery is 2, because that row would be the note's only other row.
    if (r % st.leadEvery == st.leadEvery - 1 && st.leadEvery > 2) p.at(r, 4) = {kKeyOff, 0, 0, 0, 0};
  }
  // The arpeggio with parameter (third << 4 | 7) cycles the pad through root, third and fifth. It
  // is repeated on every row because an effect acts only on the row that carries it.
  p.at(0, 5) = {static_cast<uint8_t>(base + 12), kPad, 0, 0x0, static_cast<uint8_t>(third << 4 | 7)};
  for (int r = 1; r < 64; ++r) p.at(r, 5) = {0, 0, 0, 0x0, static_cast<uint8_t>(third << 4 | 7)};
  // This key-off overwrites row 48's arpeggio and lets the pad envelope release over the last 16
  // rows.
  p.at(48, 5) = {kKeyOff, 0, 0, 0, 0};
  return p;
}

Module Compose(const std::string& name, const Style& st) {
  Module m;
  m.name = name;
  m.channels = 6;
  m.speed = st.speed;
  m.tempo = st.tempo;
  m.instruments = Band();
  // The orders are cleared because Module starts with a single order 0; pattern i then plays at
  // order i.
  m.orders.clear();
  for (size_t i = 0; i < st.chords.size(); ++i) {
    m.patterns.push_back(Bar(st, st.chords[i], static_cast<int>(i)));
    m.orders.push_back(static_cast<uint8_t>(i));
  }
  m.restart = 0;
  return m;
}

}  // namespace

// The style fields are, in order: speed, tempo, chord roots, minor, leadEvery and busyDrums.
Module MenuSong() { return Compose("menu", {6, 100, {0, 9, 5, 7}, false, 8, false}); }
Module NormalSong() { return Compose("normal", {6, 125, {0, 5, 7, 0, 9, 5, 7, 7}, false, 4, false}); }
Module ParanoySong() { return Compose("paranoy", {4, 150, {0, 0, 8, 10, 0, 3, 8, 7}, true, 2, true}); }

}  // namespace xmw
