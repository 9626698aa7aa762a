// The loader against the generated corpus: edge cases give the documented song or null, and
// damaged files (truncated, bit-flipped, hostile header fields) never crash or hang.
#include <gtest/gtest.h>

#include <cstring>

#include "xm_test_files.h"

namespace {

// This deleter lets SongPtr free a song on every exit from a test, including a failed ASSERT.
struct Freed {
  void operator()(XmSong* s) const { XmFreeSong(s); }
};
using SongPtr = std::unique_ptr<XmSong, Freed>;

TEST(XmLoader, RefusesInvalidModules) {
  // Each of these files must load as null. missing.xm is never written.
  for (const char* name : {"too_many_samples.xm", "wrong_id.xm", "short.xm", "song_length_zero.xm", "missing.xm"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Load(CorpusPath(name)), nullptr);
  }
  // XmFreeSong reports false for a null song.
  EXPECT_FALSE(XmFreeSong(nullptr));
}

TEST(XmLoader, ReadsHeaderPatternsAndInstruments) {
  // Slashes become backslashes, so the loader must accept Windows separators.
  std::string windowsPath = CorpusPath("arpeggio.xm");  // the game names its songs "sound\\menu.xm"
  for (char& c : windowsPath)
    if (c == '/') c = '\\';
  SongPtr song(Load(windowsPath));
  ASSERT_TRUE(song);
  EXPECT_EQ(song->songLength, 1);
  EXPECT_EQ(song->channels, 1);
  EXPECT_EQ(song->defaultSpeed, 6);
  EXPECT_EQ(song->defaultTempo, 125);
  EXPECT_EQ(song->flags & 1, 1);
  EXPECT_EQ(song->instrumentCount, 2);
  EXPECT_EQ(song->patterns[0].rows, 16);
  const XmCell& c = song->patterns[0].cells[0];
  EXPECT_EQ(c.note, xmw::kC4);
  EXPECT_EQ(c.instrument, 1);
  EXPECT_EQ(c.effect, 0);
  EXPECT_EQ(c.parameter, 0x47);
  const XmSample* s = song->instruments[0].samples[0];
  EXPECT_EQ(s->length, 512u);
  EXPECT_EQ(s->loopType, XM_LOOP_FORWARD);
  EXPECT_EQ(s->loopLength, 512u);
  EXPECT_EQ(s->data[0], 12000);
  EXPECT_EQ(s->data[16], -12000);
  // The loop covers all 512 frames from 0, so the value stored after its end repeats the loop
  // start, data[0].
  EXPECT_EQ(s->data[512], s->data[0]);  // loop guard
  EXPECT_EQ(song->instruments[1].fadeout, 0x800);
  // An unused sample slot points at the shared empty sample rather than being null.
  EXPECT_EQ(song->instruments[0].samples[1], XmEmptySample());
}

TEST(XmLoader, OrderPastThePatternsPlaysEmptyRows) {
  SongPtr song(Load(CorpusPath("order_past_patterns.xm")));
  ASSERT_TRUE(song);
  // Patterns 1 to 3 are reached only through the order list. Each must still exist as 64 rows with
  // no notes.
  EXPECT_EQ(song->referencedPatterns, 4);
  EXPECT_EQ(song->patternCount, 4);
  for (int p = 1; p < 4; ++p) {
    ASSERT_EQ(song->patterns[p].rows, 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(song->patterns[p].cells[i].note, 0);
  }
}

TEST(XmLoader, SamplesAndLoopsAreBoundedByTheData) {
  {
    SongPtr song(Load(CorpusPath("eight_bit.xm")));
    ASSERT_TRUE(song);
    const XmSample* s = song->instruments[0].samples[0];
    // The loaded sample reports 16 bits and keeps its 4 values, each a multiple of 256.
    ASSERT_EQ(s->length, 4u);
    EXPECT_EQ(s->bits, 16);
    EXPECT_EQ(std::vector<int16_t>(s->data, s->data + 4), (std::vector<int16_t>{256, 512, -256, 0}));
  }
  // Both loop bits give ping-pong, whose guard repeats index 11, the last frame of the 4..11 loop.
  // A loop past the end is cut to 16 - 10 = 6, with its guard repeating the start. A start past
  // the end drops the loop. A cut sample keeps only the values present.
  struct Case {
    const char* file;
    int instrument;
    uint8_t loopType;
    uint32_t length, loopStart, loopLength;
    int guardFrom;  // index whose value the guard after the loop repeats
  } cases[] = {
      {"both_loop_bits.xm", 0, XM_LOOP_PINGPONG, 16, 4, 8, 11},
      {"loop_past_end.xm", 0, XM_LOOP_FORWARD, 16, 10, 6, 10},
      {"loop_start_past_end.xm", 0, XM_LOOP_NONE, 16, 0, 16, -1},
      // The file ends 101 bytes into the last sample's 512: 411 bytes give 205 values.
      {"truncated_sample.xm", 1, XM_LOOP_FORWARD, 205, 0, 205, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SongPtr song(Load(CorpusPath(c.file)));
    ASSERT_TRUE(song);
    const XmSample* s = song->instruments[c.instrument].samples[0];
    EXPECT_EQ(s->loopType, c.loopType);
    EXPECT_EQ(s->length, c.length);
    EXPECT_EQ(s->loopStart, c.loopStart);
    EXPECT_EQ(s->loopLength, c.loopLength);
    // A guardFrom of -1 marks a sample with no loop, so no guard is checked.
    if (c.guardFrom >= 0) {
      EXPECT_EQ(s->data[c.loopStart + c.loopLength], s->data[c.guardFrom]);
    }
    // The seven values past the sample's length read as zero.
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(s->data[s->length + i], 0);
  }
}

TEST(XmLoader, ChannelsBeyondThirtyTwoAreReadButNotKept) {
  SongPtr song(Load(CorpusPath("forty_channels.xm")));
  ASSERT_TRUE(song);
  // channels keeps the file's 40, while cellChannels caps the stored cells at 32, so each row is
  // 32 cells long.
  EXPECT_EQ(song->channels, 40);
  EXPECT_EQ(song->cellChannels, 32);
  const XmCell* cells = song->patterns[0].cells;
  // Channel 31 of row 0 holds C-4 plus 31 % 12 = 7 semitones. Cell 32 starts row 1, which shows
  // that channels 32 to 39 of row 0 were read past and not stored.
  EXPECT_EQ(cells[31].note, xmw::kC4 + 31 % 12);
  EXPECT_EQ(cells[32].note, 0);  // row 1, channel 0
  EXPECT_EQ(cells[32 + 31].effect, 0);
  // Playing 20 blocks must leave the speed at its default of 6.
  Render(song.get(), 20);  // plays the 32 kept channels
  EXPECT_EQ(song->speed, 6);
}

TEST(XmLoader, InstrumentWithoutSamplesPlaysSilence) {
  SongPtr song(Load(CorpusPath("empty_instrument.xm")));
  ASSERT_TRUE(song);
  // Instrument 3 (index 2) has no samples, so every rendered value must be zero.
  EXPECT_EQ(song->instruments[2].sampleCount, 0);
  for (int16_t v : Render(song.get(), 10)) ASSERT_EQ(v, 0);
}

// Writes little-endian `value` of `bytes` bytes at `at`.
void Poke(std::vector<uint8_t>& b, size_t at, uint32_t value, int bytes) {
  // Bytes beyond the end of the buffer are skipped, so a field at the very end is written only in
  // part.
  for (int i = 0; i < bytes && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Loads `bytes` and, when they load, plays a few blocks of them.
void LoadAndPlay(const std::vector<uint8_t>& bytes) {
  // A null song is acceptable here. The test fails only if loading or playing crashes or hangs.
  SongPtr song(Load(SaveModule("damaged.xm", bytes)));
  if (song) Render(song.get(), 3);
}

std::vector<std::string>& Warnings() {
  // A function-local static, so the captureless warning callback can reach it.
  static std::vector<std::string> warnings;
  return warnings;
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  // b.at throws when an offset is past the end, so a wrong layout step fails the test instead of
  // reading out of bounds.
  for (int i = 0; i < bytes; ++i) v |= uint32_t(b.at(at + i)) << (8 * i);
  return v;
}

// A module cut short still loads and plays what it has, and the loader names the first thing cut
// once; a whole module gives no warning.
TEST(XmLoaderRobustness, AModuleCutShortIsWarnedAboutOnce) {
  xmw::Module m = xmw::Basic();
  m.patterns.emplace_back(16, 1);
  // Adds a second 16-row pattern of rising notes on instrument 2, and orders both patterns.
  for (int row = 0; row < 16; ++row) m.patterns[1].at(row, 0) = {static_cast<uint8_t>(xmw::kC4 + row), 2, 0, 0, 0};
  m.orders = {0, 1};
  const std::vector<uint8_t> whole = xmw::Write(m);
  // The layout: the header, two patterns, two instruments of one sample each.
  const size_t pattern0 = 60 + Le(whole, 60, 4), pattern1 = pattern0 + 9 + Le(whole, pattern0 + 7, 2);
  const size_t instrument1 = pattern1 + 9 + Le(whole, pattern1 + 7, 2);
  // The instrument header gives its own size first, and one 40-byte sample header follows it. The
  // sample length sits at the start of that sample header.
  const size_t data1 = instrument1 + Le(whole, instrument1, 4) + 40;
  const size_t instrument2 = data1 + Le(whole, instrument1 + Le(whole, instrument1, 4), 4);
  const size_t data2 = instrument2 + Le(whole, instrument2, 4) + 40;
  // The last sample's data must end the file exactly, which checks the offsets above.
  ASSERT_EQ(data2 + Le(whole, instrument2 + Le(whole, instrument2, 4), 4), whole.size());
  struct Cut {
    size_t size;
    const char* what;  // null: nothing is cut
  } cuts[] = {
      {100, "its header"},
      {pattern1 + 12, "pattern 1 (of 2)"},
      {instrument1, "instrument 1 (of 2)"},
      {instrument2 + 100, "instrument 2 (of 2)"},
      {data2 + 10, "the sample data of instrument 2"},
      {whole.size(), nullptr},
  };
  XmSetWarningCallback([](const char* text) { Warnings().push_back(text); });
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.size);
    Warnings().clear();
    const std::string path = SaveModule("cut.xm", std::vector<uint8_t>(whole.begin(), whole.begin() + cut.size));
    SongPtr song(Load(path));
    // A cut at or before pattern 0 may give no song. Any later cut must load and play.
    if (cut.size > pattern0) {
      ASSERT_TRUE(song);
      Render(song.get(), 3);
    }
    if (cut.what) {
      // Exactly one warning is expected, naming the first part that was cut.
      EXPECT_EQ(Warnings(), std::vector<std::string>{"XM module " + path + " ends inside " + cut.what});
    } else {
      EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    }
  }
  // The callback is cleared so that later tests do not write into Warnings.
  XmSetWarningCallback(nullptr);
}

TEST(XmLoaderRobustness, HostileHeaderFields) {
  const std::vector<uint8_t> good = xmw::Write(xmw::Basic());
  // Basic's header ends at 60 + 276. The instrument starts after pattern 0's 9-byte header and its
  // packed data.
  const size_t pattern = 60 + 276, instrument = pattern + 9 + good[pattern + 7] + (good[pattern + 8] << 8);
  struct Field {
    const char* what;
    size_t at;
    uint32_t value;
    int bytes;
    size_t at2 = 0;  // a second field, when not 0
    uint32_t value2 = 0;
    int bytes2 = 0;
  } fields[] = {
      {"header size", 60, 0xFFFFFFFF, 4},  {"song length", 64, 0xFFFF, 2},  {"restart", 66, 0xFFFF, 2},
      {"no channels", 68, 0, 2},           {"channels", 68, 0xFFFF, 2},     {"patterns", 70, 0xFFFF, 2},
      {"instruments", 72, 0xFFFF, 2},      {"speed 0", 76, 0, 2},           {"tempo 0", 78, 0, 2},
      {"tempo", 78, 0xFFFF, 2},            {"rows 0", pattern + 5, 0, 2},   {"rows", pattern + 5, 0xFFFF, 2},
      {"packed size", pattern + 7, 0xFFFF, 2}, {"instrument size", instrument, 0xFFFFFFFF, 4},
      {"instrument size 0", instrument, 0, 4}, {"envelope points", instrument + 225, 0xFFFF, 2, instrument + 233, 0x0707, 2},
      {"sustain and loop", instrument + 227, 0xFFFFFF, 3, instrument + 233, 0x0707, 2}, {"envelope value", instrument + 131, 0xFFFF, 2},
      {"sample length", instrument + 263, 0xFFFFFFFF, 4},
      {"loop start", instrument + 267, 0xFFFFFFFF, 4}, {"loop length", instrument + 271, 0xFFFFFFFF, 4},
  };
  // Each field is poked into a fresh copy of the good module. The test only requires that loading
  // and playing neither crash nor hang.
  for (const Field& f : fields) {
    SCOPED_TRACE(f.what);
    std::vector<uint8_t> bytes = good;
    Poke(bytes, f.at, f.value, f.bytes);
    if (f.at2) Poke(bytes, f.at2, f.value2, f.bytes2);
    LoadAndPlay(bytes);
  }
}

TEST(XmLoaderRobustness, TruncatedAndBitFlippedCorpus) {
  // The fixed seed makes the same bits flip on every run.
  uint32_t state = 1;
  for (const xmw::CorpusFile& f : xmw::Corpus()) {
    SCOPED_TRACE(f.name);
    // A step of 1 + size / 24 gives about 24 cut lengths per file, starting with an empty file.
    for (size_t cut = 0; cut < f.bytes.size(); cut += 1 + f.bytes.size() / 24)
      LoadAndPlay(std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + cut));
    // Each file gets 12 damaged copies with 4 bit flips each.
    for (int flip = 0; flip < 12; ++flip) {
      std::vector<uint8_t> bytes = f.bytes;
      for (int k = 0; k < 4; ++k) {
        // The state advances as a linear congruential generator. Its bits from 8 up pick the byte,
        // and bits 4 to 6 pick the bit to flip.
        state = state * 214013u + 2531011u;
        const size_t at = (state >> 8) % bytes.size();
        bytes[at] ^= static_cast<uint8_t>(1u << ((state >> 4) & 7));
      }
      LoadAndPlay(bytes);
    }
  }
}

}  // namespace
