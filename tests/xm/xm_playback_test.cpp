// Playback as it is heard: XmPlaySong on the real wave-output layer (SDL's dummy driver in CI),
// recorded through KVR_WAVE_OUT_FILE and compared with the offline render.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "wav_file.h"
#include "xm_songs.h"
#include "xm_test_files.h"

namespace {

// The recording of this process's wave output; set before the first device is opened.
std::string RecordingPath() {
  static const std::string path = [] {
    const std::string p = TestFolder() + "/wave_out.wav";
    setenv("KVR_WAVE_OUT_FILE", p.c_str(), 1);
    return p;
  }();
  return path;
}

size_t RecordedFrames() {
  std::vector<int16_t> pcm;
  return xmw::ReadWav(RecordingPath(), pcm) ? pcm.size() / 2 : 0;
}

TEST(XmPlayback, FirstRingIsRecordedExactlyAsRendered) {
  const std::string recording = RecordingPath();
  XmSong* song = Load(SaveModule("normal.xm", xmw::NormalSong()));
  ASSERT_TRUE(song);
  const std::vector<int16_t> rendered = Render(song, kXmRingBlocks);

  ASSERT_TRUE(XmPlaySong(song));
  // Real-time pace: the ring lasts two seconds. Wait a little past it, within a bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (RecordedFrames() < static_cast<size_t>(kXmRingFrames) + 4 * kXmBlockFrames &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(XmFreeSong(song));

  std::vector<int16_t> recorded;
  ASSERT_TRUE(xmw::ReadWav(recording, recorded));
  ASSERT_GE(recorded.size(), rendered.size());
  size_t firstDifference = rendered.size();
  for (size_t i = 0; i < rendered.size(); ++i)
    if (recorded[i] != rendered[i]) {
      firstDifference = i;
      break;
    }
  EXPECT_EQ(firstDifference, rendered.size()) << "frame " << firstDifference / 2;
  // ... and exactly what the xmrender tool writes for the same song.
  const std::string tool = TestFolder() + "/xmrender.wav";
  const std::string command = std::string(KVR_XMRENDER) + " " + TestFolder() + "/normal.xm " + tool + " --quiet --seconds 2.1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<int16_t> toolPcm;
  ASSERT_TRUE(xmw::ReadWav(tool, toolPcm));
  ASSERT_GE(toolPcm.size(), rendered.size());
  EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), toolPcm.begin()));
  // The blocks after the first ring were refilled by the mixer thread: the song went on.
  const std::vector<int16_t> longer = [&] {
    XmSong* again = Load(SaveModule("normal.xm", xmw::NormalSong()));
    std::vector<int16_t> pcm = Render(again, kXmRingBlocks + 2);
    XmFreeSong(again);
    return pcm;
  }();
  EXPECT_TRUE(std::equal(longer.begin() + rendered.size(), longer.end(), recorded.begin() + rendered.size()));
}

TEST(XmPlayback, PlayStopAndPlayAgainAHundredTimes) {
  RecordingPath();
  XmSong* song = Load(SaveModule("menu.xm", xmw::MenuSong()));
  ASSERT_TRUE(song);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(XmPlaySong(song));
    if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(XmStopSong());
  }
  // A new song replaces the playing one; freeing the playing song stops it.
  XmSong* other = Load(SaveModule("paranoy.xm", xmw::ParanoySong()));
  ASSERT_TRUE(other);
  ASSERT_TRUE(XmPlaySong(song));
  ASSERT_TRUE(XmPlaySong(other));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(XmFreeSong(other));
  EXPECT_TRUE(XmFreeSong(song));
}

TEST(XmPlayback, RefusesANullSong) {
  XmSetFileCallbacks();
  EXPECT_FALSE(XmPlaySong(nullptr));
}

}  // namespace
