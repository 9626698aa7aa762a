// The game run long and unpaced, as every test and benchmark runs it: its resident memory must
// level off once the menu and the level are loaded, however far the program runs ahead of the GL
// driver. A test of memory, not of time.
#include "game_run.h"

namespace {

using game_test::ClickAt;
using game_test::GameRun;
using game_test::MainWindowAt;

// Beyond what loading the level's pictures adds after frame 150 (about 6 MB). Frames that piled up
// in the driver grew the game by about 0.4 MB a frame, some 600 MB over this run.
constexpr long kBoundKb = 10 * 1024;

// The menu from frame 3 (Space in frame 2 ends the intro), Start clicked in frame 700, the ball
// launched and the level played, unattended, to frame 1500. The peak resident memory of a run that
// stops at frame 150 against that of the whole run.
TEST_F(GameRun, MemoryLevelsOffThroughTheMenuAndALongPlay) {
  UseData(game_test::kBin + "/data.zip");
  constexpr int kStartClick = 700, kBaseline = 150, kFrames = 1500;
  const auto window = MainWindowAt(kStartClick - 3);
  Script("2 key 57 down\n3 key 57 up\n" + ClickAt(kStartClick, window.first + 135, window.second + 75) +
         std::to_string(kStartClick + 6) + " key 57 down\n" + std::to_string(kStartClick + 7) + " key 57 up\n");
  ASSERT_EQ(Run(kBaseline), 0);
  const long baseline = peakRssKb;
  ASSERT_EQ(Run(kFrames), 0);
  EXPECT_LT(peakRssKb - baseline, kBoundKb)
      << "peak resident memory " << baseline / 1024 << " MB at frame " << kBaseline << ", " << peakRssKb / 1024
      << " MB at frame " << kFrames;
}

}  // namespace
