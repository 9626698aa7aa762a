// Row and tick processing over the generated corpus: each case runs the song's tick function a
// number of times and checks channel 0 (the period the voice plays, the channel volume, the
// voice's level and panning) or the song position.
#include <gtest/gtest.h>

#include "xm_test_files.h"

namespace {

// One expectation for channel 0: a corpus file, how many times its tick function is called after
// XmRenderStart, and the four values read after that.
struct TickCase {
  const char* file;
  int ticks;
  int period;  // period with the vibrato/arpeggio offset applied
  int volume;  // channel volume
  int level;   // the voice's level, 0-127
  int panning; // the voice's panning
};

// Names a case by file and tick count, so gtest reports a failing parameter readably instead of
// printing its bytes.
std::ostream& operator<<(std::ostream& os, const TickCase& c) { return os << c.file << " after " << c.ticks << " ticks"; }

class XmEffects : public testing::TestWithParam<TickCase> {};

TEST_P(XmEffects, ChannelStateAfterTicks) {
  const TickCase& c = GetParam();
  // CorpusPath writes the whole generated corpus the first time any case asks for a file.
  XmSong* song = Load(CorpusPath(c.file));
  ASSERT_TRUE(song);
  // The ticks are driven by hand and no block is rendered, so the tick count in each case is an
  // exact number of tick-function calls.
  XmRenderStart(song);
  for (int i = 0; i < c.ticks; ++i) song->tickFunction(song);
  const XmChannel& ch = XmChannels()[0];
  // Bit 0 of the song flags chooses the sign of the vibrato/arpeggio offset: it is subtracted when
  // the bit is set and added when it is clear. For example, period 4608 with an offset of 24 is
  // checked as 4632 when the bit is clear and as 4584 when it is set.
  const int period = (song->flags & 1) ? ch.period - ch.periodOffset : ch.period + ch.periodOffset;
  EXPECT_EQ(period, c.period);
  EXPECT_EQ(ch.volume, c.volume);
  // The voice's level is its own field, distinct from the channel volume. In global_volume.xm the
  // channel stays at 64 while the level reads 63.
  EXPECT_EQ(ch.voice->volume, c.level);
  EXPECT_EQ(ch.voice->panning, c.panning);
  XmRenderStop();
  XmFreeSong(song);
}

INSTANTIATE_TEST_SUITE_P(Corpus, XmEffects, testing::Values(
  TickCase{"arpeggio.xm", 1, 4608, 64, 127, 128}, TickCase{"arpeggio.xm", 2, 4352, 64, 127, 128},
  TickCase{"arpeggio.xm", 3, 4160, 64, 127, 128}, TickCase{"arpeggio.xm", 4, 4608, 64, 127, 128},
  TickCase{"porta_up.xm", 6, 4568, 64, 127, 128}, TickCase{"porta_down.xm", 6, 4648, 64, 127, 128},
  TickCase{"tone_porta.xm", 7, 4608, 64, 127, 128}, TickCase{"tone_porta.xm", 8, 4544, 64, 127, 128},
  TickCase{"tone_porta.xm", 11, 4352, 64, 127, 128}, TickCase{"tone_porta.xm", 12, 4352, 64, 127, 128},
  TickCase{"tone_porta_volslide.xm", 18, 4448, 54, 107, 128},
  TickCase{"vibrato.xm", 2, 4608, 64, 127, 128}, TickCase{"vibrato.xm", 3, 4632, 64, 127, 128},
  TickCase{"vibrato.xm", 4, 4652, 64, 127, 128},
  TickCase{"vibrato_volslide.xm", 8, 4664, 62, 123, 128}, TickCase{"vibrato_volslide.xm", 9, 4652, 60, 119, 128},
  TickCase{"tremolo.xm", 2, 4608, 32, 63, 128}, TickCase{"tremolo.xm", 3, 4608, 32, 87, 128},
  TickCase{"vibrato_ramp.xm", 9, 4616, 32, 63, 128}, TickCase{"vibrato_square.xm", 8, 4668, 32, 63, 128},
  TickCase{"tremolo_square.xm", 8, 4608, 32, 125, 128},
  TickCase{"auto_vibrato.xm", 1, 4600, 64, 127, 128}, TickCase{"auto_vibrato.xm", 2, 4600, 64, 127, 128},
  TickCase{"auto_vibrato.xm", 3, 4616, 64, 127, 128},
  TickCase{"panning.xm", 1, 4608, 64, 127, 64},
  TickCase{"volslide_down.xm", 2, 4608, 49, 97, 128}, TickCase{"volslide_down.xm", 5, 4608, 4, 7, 128},
  TickCase{"volslide_down.xm", 6, 4608, 0, 0, 128}, TickCase{"volslide_up.xm", 6, 4608, 42, 83, 128},
  TickCase{"set_volume.xm", 1, 4608, 32, 63, 128}, TickCase{"set_volume_loud.xm", 1, 4608, 128, 255, 128},
  TickCase{"fine_porta_up.xm", 1, 4600, 64, 127, 128}, TickCase{"fine_porta_down.xm", 1, 4616, 64, 127, 128},
  TickCase{"finetune.xm", 1, 4608, 64, 127, 128}, TickCase{"finetune.xm", 7, 4601, 64, 127, 128},
  TickCase{"fine_panning.xm", 1, 4608, 64, 127, 64},
  TickCase{"fine_volslide_up.xm", 1, 4608, 34, 67, 128}, TickCase{"fine_volslide_down.xm", 1, 4608, 30, 59, 128},
  TickCase{"note_cut.xm", 2, 4608, 64, 127, 128}, TickCase{"note_cut.xm", 3, 4608, 0, 0, 128},
  TickCase{"note_delay.xm", 1, 0, 0, 0, 0}, TickCase{"note_delay.xm", 2, 0, 0, 0, 0},
  TickCase{"note_delay.xm", 3, 4608, 32, 63, 128},
  TickCase{"global_volume.xm", 1, 4608, 64, 63, 128}, TickCase{"global_slide.xm", 13, 4608, 64, 107, 128},
  TickCase{"keyoff.xm", 12, 4608, 64, 127, 128}, TickCase{"keyoff.xm", 13, 4608, 64, 0, 128},
  TickCase{"keyoff_envelope.xm", 1, 4608, 64, 127, 128}, TickCase{"keyoff_envelope.xm", 2, 4608, 64, 111, 128},
  TickCase{"keyoff_envelope.xm", 5, 4608, 64, 63, 128}, TickCase{"keyoff_envelope.xm", 12, 4608, 64, 63, 128},
  TickCase{"keyoff_envelope.xm", 13, 4608, 64, 61, 128}, TickCase{"keyoff_envelope.xm", 14, 4608, 64, 52, 128},
  TickCase{"keyoff_effect.xm", 13, 4608, 64, 61, 128},
  TickCase{"envelope_loop.xm", 2, 4608, 64, 63, 128}, TickCase{"envelope_loop.xm", 3, 4608, 64, 0, 128},
  TickCase{"envelope_loop.xm", 4, 4608, 64, 63, 128}, TickCase{"envelope_loop.xm", 5, 4608, 64, 127, 128},
  TickCase{"envelope_position.xm", 1, 4608, 64, 63, 128}, TickCase{"envelope_position.xm", 4, 4608, 64, 63, 128},
  TickCase{"panning_slide_left.xm", 2, 4608, 64, 127, 124}, TickCase{"panning_slide_left.xm", 6, 4608, 64, 127, 108},
  TickCase{"panning_slide_right.xm", 6, 4608, 64, 127, 138},
  TickCase{"multi_retrigger.xm", 3, 4608, 64, 127, 128}, TickCase{"multi_retrigger.xm", 4, 4608, 63, 125, 128},
  TickCase{"tremor.xm", 2, 4608, 64, 127, 128}, TickCase{"tremor.xm", 3, 4608, 64, 0, 128},
  TickCase{"tremor.xm", 5, 4608, 64, 0, 128}, TickCase{"tremor.xm", 6, 4608, 64, 127, 128},
  TickCase{"extra_fine_up.xm", 1, 4607, 64, 127, 128}, TickCase{"extra_fine_down.xm", 1, 4609, 64, 127, 128},
  TickCase{"volcol_set.xm", 1, 4608, 32, 63, 128},
  TickCase{"volcol_slide_down.xm", 1, 4608, 59, 117, 128}, TickCase{"volcol_slide_down.xm", 2, 4608, 54, 107, 128},
  TickCase{"volcol_slide_up.xm", 7, 4608, 21, 41, 128}, TickCase{"volcol_slide_up.xm", 8, 4608, 26, 51, 128},
  TickCase{"volcol_fine_down.xm", 2, 4608, 60, 119, 128}, TickCase{"volcol_fine_up.xm", 8, 4608, 20, 39, 128},
  TickCase{"volcol_panning.xm", 1, 4608, 64, 127, 64},
  TickCase{"volcol_pan_left.xm", 1, 4608, 64, 127, 126}, TickCase{"volcol_pan_left.xm", 2, 4608, 64, 127, 124},
  TickCase{"volcol_pan_right.xm", 2, 4608, 64, 127, 132},
  TickCase{"volcol_vibrato.xm", 9, 4632, 64, 127, 128},
  TickCase{"amiga.xm", 1, 1712, 64, 127, 128}, TickCase{"amiga_arpeggio.xm", 2, 1358, 64, 127, 128}));

// Expected song position, as an order index and a row, after `ticks` calls of the tick function.
struct PositionCase {
  const char* file;
  int ticks;
  int order, row;
};

std::ostream& operator<<(std::ostream& os, const PositionCase& c) { return os << c.file << " after " << c.ticks << " ticks"; }

class XmSongPosition : public testing::TestWithParam<PositionCase> {};

// Same flow as the channel cases, but only the song's order position and row are read.
TEST_P(XmSongPosition, OrderAndRowAfterTicks) {
  const PositionCase& c = GetParam();
  XmSong* song = Load(CorpusPath(c.file));
  ASSERT_TRUE(song);
  XmRenderStart(song);
  for (int i = 0; i < c.ticks; ++i) song->tickFunction(song);
  EXPECT_EQ(song->orderPosition, c.order);
  EXPECT_EQ(song->row, c.row);
  XmRenderStop();
  XmFreeSong(song);
}

// arpeggio.xm at 97 ticks is one tick past its row-15 case, and the song is then back at order 0,
// row 0. pattern_loop.xm alternates between rows 0 and 1 at six-tick steps before it reaches row 2
// at tick 37.
INSTANTIATE_TEST_SUITE_P(Corpus, XmSongPosition, testing::Values(
  PositionCase{"arpeggio.xm", 96, 0, 15}, PositionCase{"arpeggio.xm", 97, 0, 0},
  PositionCase{"jump.xm", 7, 2, 0}, PositionCase{"break.xm", 7, 1, 2}, PositionCase{"jump_past_end.xm", 7, 0, 0},
  PositionCase{"jump_break.xm", 7, 2, 5}, PositionCase{"break_past_rows.xm", 7, 1, 0},
  PositionCase{"pattern_loop.xm", 13, 0, 0}, PositionCase{"pattern_loop.xm", 19, 0, 1},
  PositionCase{"pattern_loop.xm", 25, 0, 0}, PositionCase{"pattern_loop.xm", 31, 0, 1},
  PositionCase{"pattern_loop.xm", 37, 0, 2},
  PositionCase{"pattern_delay.xm", 7, 0, 0}, PositionCase{"pattern_delay.xm", 13, 0, 1},
  PositionCase{"speed_zero.xm", 3, 0, 2}, PositionCase{"order_past_patterns.xm", 97, 1, 0}));

// Three songs are checked in turn, each loaded, started and freed before the next one.
TEST(XmTick, TempoGlobalSlideAndSampleOffset) {
  XmSong* song = Load(CorpusPath("tempo.xm"));
  ASSERT_TRUE(song);
  XmRenderStart(song);
  // The tick length matches the playback test's row arithmetic of rate*5/2/tempo. At tempo 125
  // that is 882 samples; at tempo 64 it is 882*125/64, rounded down to 1722.
  EXPECT_EQ(song->samplesPerTick, 882);  // 125 BPM
  song->tickFunction(song);
  EXPECT_EQ(song->tempo, 64);
  EXPECT_EQ(song->samplesPerTick, 1722);
  XmFreeSong(song);

  song = Load(CorpusPath("global_slide.xm"));
  ASSERT_TRUE(song);
  XmRenderStart(song);
  // Twelve ticks into global_slide.xm; the channel case for the same file checks the voice level
  // one tick later.
  for (int i = 0; i < 12; ++i) song->tickFunction(song);
  EXPECT_EQ(song->globalVolume, 54);
  XmFreeSong(song);

  song = Load(CorpusPath("offset.xm"));
  ASSERT_TRUE(song);
  XmRenderStart(song);
  song->tickFunction(song);
  // After the first tick the voice already stands at sample position 512 instead of the start of
  // the sample.
  EXPECT_EQ(XmChannels()[0].voice->position, 512u);
  XmFreeSong(song);
}

// A retrigger moves channel 0 from voice 0 to its partner voice 32, and the old voice is left
// fading out.
TEST(XmTick, RetriggerAlternatesBetweenPartnerVoices) {
  XmSong* song = Load(CorpusPath("retrigger.xm"));
  ASSERT_TRUE(song);
  XmRenderStart(song);
  song->tickFunction(song);
  EXPECT_EQ(XmChannels()[0].voice->index, 0);
  song->tickFunction(song);
  song->tickFunction(song);
  // The voice is unchanged through the ticks before the retrigger tick.
  EXPECT_EQ(XmChannels()[0].voice->index, 0);
  song->tickFunction(song);  // tick 3 of the row: E93 retriggers
  EXPECT_EQ(XmChannels()[0].voice->index, 32);
  // A levelA of 0 on the old voice and 63 on the new one shows the channel's note handed over,
  // while the old note ramps down instead of being cut.
  EXPECT_EQ(XmVoices()[0].levelA, 0);  // the old note ramps out
  EXPECT_EQ(XmVoices()[32].levelA, 63);
  XmFreeSong(song);
}

}  // namespace
