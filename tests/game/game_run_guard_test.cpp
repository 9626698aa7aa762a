// The harness's guard against a game that hangs: a run is bounded by progress, not by total time.
#include <gtest/gtest-spi.h>

#include <cerrno>

#include "game_run.h"

namespace {

using game_test::GameRun;

// The game stopped (SIGSTOP) in the middle of a long run reports no further frames: the run fails
// once the frame count has stood still for the window, naming the last frame reached, and the
// game is killed and reaped rather than left stopped.
TEST_F(GameRun, AStoppedGameFailsItsRunNamingTheFrameItReachedAndIsReaped) {
  UseData();
  constexpr long kStopAt = 10;
  pid_t stopped = 0;
  onProgress = [&](pid_t child, long frame) {
    if (frame >= kStopAt && stopped == 0 && kill(child, SIGSTOP) == 0) stopped = child;
  };
  int status = 0;
  EXPECT_NONFATAL_FAILURE(status = Run(1000000, {}, 10), "the game made no progress for 10 s after frame ");
  ASSERT_GT(stopped, 0) << hang;
  EXPECT_GE(lastFrame, kStopAt);
  EXPECT_NE(hang.find("after frame " + std::to_string(lastFrame)), std::string::npos) << hang;
  EXPECT_EQ(status, 128 + SIGKILL);
  errno = 0;
  EXPECT_EQ(waitpid(stopped, nullptr, WNOHANG), -1) << "the game was not reaped";
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
