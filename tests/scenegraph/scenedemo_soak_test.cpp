// The scene demo's sky run long and unpaced: its resident memory must level off once the sky box
// is loaded, however far the program runs ahead of the GL driver. A test of memory, not of time.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Frames that piled up in the driver grew the demo by about 0.06 MB a frame, some 75 MB over this
// run; a sound run stays within a few hundred KB.
constexpr long kBoundKb = 10 * 1024;

// The largest peak resident memory of any child this process has waited for, after running the
// sky mode for `frames` frames in its own folder beside the build's sky textures.
long PeakAfterRun(int frames) {
  const std::string dir = testing::TempDir() + "scenedemo_soak";
  mkdir(dir.c_str(), 0755);
  const std::string link = dir + "/sky.zip";
  std::remove(link.c_str());
  EXPECT_EQ(symlink(KVR_BIN_DIR "/sky.zip", link.c_str()), 0);
  const std::string command = "cd '" + dir + "' && env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                              "KVR_FRAME_MS=0 KVR_TICK_MS=20 KVR_FRAMES=" + std::to_string(frames) + " '" +
                              KVR_SCENEDEMO + "' sky > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

// A run that stops at frame 150 against one of 1500 frames: the second can only raise the peak.
TEST(SceneDemoSoak, SkyMemoryLevelsOffOverALongRun) {
  const long baseline = PeakAfterRun(150);
  const long whole = PeakAfterRun(1500);
  EXPECT_LT(whole - baseline, kBoundKb) << "peak resident memory " << baseline / 1024 << " MB at frame 150, "
                                        << whole / 1024 << " MB at frame 1500";
}

}  // namespace
