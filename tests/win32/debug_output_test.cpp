// With KVR_DEBUG_OUTPUT=1 (set by the test's environment) debugger output goes to stderr as given.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

TEST(DebugOutput, GoesToStderrWithKvrDebugOutput) {
  testing::internal::CaptureStderr();
  OutputDebugStringA("Creating new device...");
  OutputDebugStringA("\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Creating new device...\n");
}
