// Playback as it is heard: XmPlaySong on the real wave-output layer (SDL's dummy driver in CI),
// recorded through KVR_WAVE_OUT_FILE and compared with the offline render.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "wav_file.h"
#include "xm_songs.h"
#include "xm_test_files.h"

extern char** environ;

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

// Panning as heard from the wave output: a one-channel module whose note is panned 0 on row 0
// and 255 on row 8 is in the left channel only, then in the right only.
TEST(XmPlayback, PanningZeroIsHeardOnTheLeftAndFullOnTheRight) {
  RecordingPath();
  xmw::Module m = xmw::Basic(1, 16);
  m.instruments[0] = xmw::Tone("level", std::vector<int16_t>(64, 16000));
  m.patterns[0].at(0, 0) = {xmw::kC4, 1, 0, 0x8, 0x00};
  m.patterns[0].at(8, 0) = {xmw::kC4, 1, 0, 0x8, 0xFF};
  XmSong* song = Load(SaveModule("panned.xm", m));
  ASSERT_TRUE(song);
  const size_t before = RecordedFrames(), rowFrames = 6 * kXmRate * 5 / 2 / 125, rows = 16;
  ASSERT_TRUE(XmPlaySong(song));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (RecordedFrames() < before + rows * rowFrames && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(XmFreeSong(song));
  std::vector<int16_t> pcm;
  ASSERT_TRUE(xmw::ReadWav(RecordingPath(), pcm));
  ASSERT_GE(pcm.size() / 2, before + rows * rowFrames);
  // Each half, past the volume ramps at its start: one side loud, the other silent.
  for (size_t half = 0; half < 2; ++half) {
    size_t loud = 0, leaked = 0;
    for (size_t f = before + half * 8 * rowFrames + 256; f < before + (half + 1) * 8 * rowFrames; ++f) {
      loud += std::abs(pcm[2 * f + half]) > 1000;
      leaked += pcm[2 * f + 1 - half] != 0;
    }
    EXPECT_GT(loud, 7 * rowFrames) << (half ? "right" : "left");
    EXPECT_EQ(leaked, 0u) << (half ? "the right note in the left channel" : "the left note in the right channel");
  }
}

// xmplay recording through KVR_WAVE_OUT_FILE under a file size limit of 4 KiB (ulimit -f 4, with
// SIGXFSZ at its default, as a player's shell has it): the write past the limit fails instead of
// killing xmplay, the cut recording is removed, and the song plays to its end.
TEST(XmPlayback, XmplayUnderAFileSizeLimitIsNotKilledAndLeavesNoCutRecording) {
  const std::string song = SaveModule("menu.xm", xmw::MenuSong());
  const std::string recording = TestFolder() + "/xmplay_limited.wav";
  std::remove(recording.c_str());
  std::vector<std::string> env = {"KVR_WAVE_OUT_FILE=" + recording};
  for (char** entry = environ; *entry; ++entry)
    if (std::string(*entry).rfind("KVR_WAVE_OUT_FILE=", 0) != 0) env.push_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = KVR_XMPLAY, seconds = "--seconds", one = "1";
  char* argv[] = {program.data(), const_cast<char*>(song.c_str()), seconds.data(), one.data(), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{4096, 4096};
    if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "xmplay did not end within 30 s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_NE(access(recording.c_str(), F_OK), 0) << recording << " remains";
}

TEST(XmPlayback, RefusesANullSong) {
  XmSetFileCallbacks();
  EXPECT_FALSE(XmPlaySong(nullptr));
}

}  // namespace
