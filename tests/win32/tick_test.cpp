// With KVR_TICK_MS=16 (set by the test's environment) the tick count is frame x 16.
#include <gtest/gtest.h>
#include <kvr_win32_host.h>

TEST(TickCount, IsFrameTimesKvrTickMs) {
  const DWORD frames[] = {0, 1, 10, 90, 268435456};  // the last one wraps as a DWORD does
  for (DWORD frame : frames) {
    KvrSetFrameNumber(frame);
    EXPECT_EQ(KvrGetFrameNumber(), frame);
    EXPECT_EQ(GetTickCount(), static_cast<DWORD>(frame * 16u)) << frame;
    Sleep(2);
    EXPECT_EQ(GetTickCount(), static_cast<DWORD>(frame * 16u)) << "time alone must not move it";
  }
}
