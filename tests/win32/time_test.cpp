// Without KVR_TICK_MS the tick count is the monotonic clock in milliseconds, whatever frame the core reports.
#include <gtest/gtest.h>
#include <kvr_win32_host.h>

TEST(TickCount, FollowsTheClockWithoutKvrTickMs) {
  KvrSetFrameNumber(1000);
  const DWORD before = GetTickCount();
  Sleep(25);
  const DWORD elapsed = GetTickCount() - before;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 60000u);
}
