// The mixer heard offline: pitch, row timing, ramps, clipping and panning of rendered blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "xm_test_files.h"

namespace {

// A module of `channels` channels playing instrument 1 at C-4 on row 0 of a 16-row pattern.
xmw::Module OneNote(std::vector<int16_t> cycle, xmw::Loop loop, int channels = 1) {
  xmw::Module m = xmw::Basic(channels, 16);
  m.instruments[0] = loop == xmw::kNoLoop ? xmw::Drum("one shot", std::move(cycle)) : xmw::Tone("tone", std::move(cycle), loop);
  for (int c = 0; c < channels; ++c) m.patterns[0].at(0, c) = {xmw::kC4, 1, 0, 0, 0};
  return m;
}

std::vector<int16_t> RenderModule(const std::string& name, const xmw::Module& m, int blocks) {
  XmSong* song = Load(SaveModule(name, m));
  EXPECT_TRUE(song);
  if (!song) return {};
  std::vector<int16_t> pcm = Render(song, blocks);
  XmFreeSong(song);
  return pcm;
}

TEST(XmMixer, LinearC4ToneHasItsPitch) {
  // One 32-sample cycle at 8363 Hz: 261.34 Hz.
  const std::vector<int16_t> pcm = RenderModule("c4.xm", OneNote(xmw::Sine(32, 1, 16000), xmw::kForward), 100);
  int crossings = 0;
  const size_t frames = pcm.size() / 2;
  for (size_t i = 1; i < frames; ++i)
    if (pcm[2 * (i - 1)] < 0 && pcm[2 * i] >= 0) ++crossings;
  const double hz = crossings / (static_cast<double>(frames) / kXmRate);
  EXPECT_NEAR(hz, 8363.0 / 32, 1.0);
  XmSong* song = Load(SaveModule("c4.xm", OneNote(xmw::Sine(32, 1), xmw::kForward)));
  XmRenderStart(song);
  song->tickFunction(song);
  EXPECT_EQ(XmChannels()[0].voice->frequency, 8363);
  XmFreeSong(song);
}

TEST(XmMixer, RowOnsetsFallEverySpeedTimesSamplesPerTick) {
  xmw::Module m = OneNote(xmw::Square(32, 20), xmw::kNoLoop);
  for (int r = 1; r < 16; ++r) m.patterns[0].at(r, 0) = {xmw::kC4, 1, 0, 0, 0};
  const std::vector<int16_t> pcm = RenderModule("onsets.xm", m, 60);
  // Each note is 640 samples (about 3400 frames at 8363 Hz); rows are 6 x 882 frames apart. A
  // note starts from level 0, so its first frame is silent and its second is not.
  const int row = 6 * 882;
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    const size_t onset = static_cast<size_t>(k) * row;
    EXPECT_EQ(pcm[2 * onset], 0);
    EXPECT_NE(pcm[2 * (onset + 1)], 0);
    if (k) {
      EXPECT_EQ(pcm[2 * (onset - 1)], 0);
    }
  }
}

TEST(XmMixer, NotesRampInAndOutOver128Frames) {
  xmw::Module m = OneNote(std::vector<int16_t>(64, 16000), xmw::kForward);
  m.patterns[0].at(1, 0) = {xmw::kC4, 1, 0x10, 0, 0};  // a silent retrigger: the old note ramps out
  const std::vector<int16_t> pcm = RenderModule("ramp.xm", m, 8);
  const int full = static_cast<int>(std::lround(16000 * 63 / 255.0));
  EXPECT_EQ(pcm[0], 0);
  for (int i = 1; i < 128; ++i) {
    ASSERT_GT(pcm[2 * i], pcm[2 * (i - 1)]) << i;
    ASSERT_LT(pcm[2 * i], full) << i;
  }
  EXPECT_NEAR(pcm[2 * 64], full / 2, 2);
  EXPECT_EQ(pcm[2 * 128], full);
  EXPECT_EQ(pcm[2 * 5000], full);
  const int retrigger = 6 * 882;
  EXPECT_EQ(pcm[2 * retrigger], full);
  EXPECT_NEAR(pcm[2 * (retrigger + 64)], full / 2, 2);
  for (int i = retrigger + 1; i < retrigger + 128; ++i) ASSERT_LT(pcm[2 * i], pcm[2 * (i - 1)]) << i;
  EXPECT_EQ(pcm[2 * (retrigger + 128)], 0);
}

TEST(XmMixer, LoudMixesClipAtTheSixteenBitLimits) {
  for (int16_t level : {32767, -32768}) {
    SCOPED_TRACE(level);
    const std::vector<int16_t> pcm = RenderModule("loud.xm", OneNote(std::vector<int16_t>(64, level), xmw::kForward, 8), 4);
    for (size_t i = 256; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], level);
  }
  const float in[] = {0.5f, 1.5f, 2.5f, -0.5f, -2.5f, 40000.0f, -40000.0f, 32767.4f, -32768.6f};
  int16_t out[9];
  XmClip(9, in, out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 9), (std::vector<int16_t>{0, 2, 2, 0, -2, 32767, -32768, 32767, -32768}));
}

TEST(XmMixer, PanningZeroIsLeftOnlyAndFullIsRightOnly) {
  const int16_t full = static_cast<int16_t>(std::lround(16000 * 127 / 255.0));
  for (const int panning : {0x00, 0xFF}) {
    xmw::Module m = OneNote(std::vector<int16_t>(64, 16000), xmw::kForward);
    m.patterns[0].at(0, 0).effect = 0x8;
    m.patterns[0].at(0, 0).parameter = static_cast<uint8_t>(panning);
    const std::vector<int16_t> pcm = RenderModule("pan.xm", m, 2);
    EXPECT_EQ(pcm[2 * 500], panning ? 0 : full) << panning;
    EXPECT_EQ(pcm[2 * 500 + 1], panning ? full : 0) << panning;
  }
}

TEST(XmMixer, PingPongAndOffsetsStayInsideTheSample) {
  // Steps far larger than the loop and a sample offset past it exercise the boundary paths.
  xmw::Module m = OneNote(xmw::Saw(8, 1), xmw::kPingPong);
  m.patterns[0].at(0, 0).note = 96;
  m.patterns[0].at(1, 0) = {1, 1, 0, 0x9, 0xFF};
  m.patterns[0].at(2, 0) = {60, 1, 0, 0, 0};
  const std::vector<int16_t> pcm = RenderModule("pingpong.xm", m, 30);
  int peak = 0;
  for (int16_t v : pcm) peak = std::max(peak, std::abs(int(v)));
  EXPECT_GT(peak, 0);
  EXPECT_LE(peak, 12000 * 127 / 255 + 1);
}

}  // namespace
