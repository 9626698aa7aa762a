// Tick count and debug output with none of the layer's switches set.
#include <gtest/gtest.h>
#include <kvr_win32_host.h>

#include <string>

TEST(TickCount, FollowsTheClockWithoutKvrTickMs) {
  // The frame number is set, but with KVR_TICK_MS unset the count must still follow the clock: 25
  // ms of sleep must add at least 20 and less than a minute.
  KvrSetFrameNumber(1000);
  const DWORD before = GetTickCount();
  Sleep(25);
  const DWORD elapsed = GetTickCount() - before;
  EXPECT_GE(elapsed, 20u);
  EXPECT_LT(elapsed, 60000u);
}

TEST(DebugOutput, ReachesTheSinkButNotStderrByDefault) {
  std::string captured;
  KvrSetDebugOutputSink([](const char* text, void* context) { *static_cast<std::string*>(context) += text; },
                        &captured);
  testing::internal::CaptureStderr();
  OutputDebugStringA("Renderer initialized.");
  // A null string must be accepted without reaching stderr or the sink, since the final check
  // finds only the first text in captured.
  OutputDebugStringA(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  KvrSetDebugOutputSink(nullptr, nullptr);
  // This is sent after the sink is cleared, so it must not appear in captured.
  OutputDebugStringA("not captured");
  EXPECT_EQ(captured, "Renderer initialized.");
}
