// Threads, waits and global memory as the mixer thread and the loaders use them.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace {

// Shared between the test and Worker: the test sets release, Worker counts its runs and stores the
// parameter it received in seen.
struct Shared {
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  LPVOID seen = nullptr;
};

DWORD Worker(LPVOID parameter) {
  auto* shared = static_cast<Shared*>(parameter);
  shared->seen = parameter;
  // Worker polls release once a millisecond, for about five seconds at most.
  for (int i = 0; i < 5000 && !shared->release; ++i) Sleep(1);  // bounded: never hangs the test
  ++shared->runs;
  return 0;
}

}  // namespace

TEST(Threads, CreateWaitAndClose) {
  Shared shared;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, &Worker, &shared, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL), TRUE);  // best effort, never fails
  // While release is still false the worker keeps sleeping, so a 10 ms wait times out.
  EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
  shared.release = true;
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // A thread that has ended stays signalled, so a second wait, even with zero timeout, succeeds.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_EQ(shared.runs, 1);
  EXPECT_EQ(shared.seen, &shared);
  EXPECT_EQ(CloseHandle(thread), TRUE);
  // A null start routine makes CreateThread fail.
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(GlobalMemory, ZeroFilledBlocksLockToThemselves) {
  HGLOBAL block = GlobalAlloc(GPTR, 64);
  ASSERT_NE(block, nullptr);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  // GPTR gives a fixed, zero-filled block, so locking returns the handle itself.
  ASSERT_EQ(bytes, block);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0);
  GlobalUnlock(block);
  // GlobalFree returns null on success.
  EXPECT_EQ(GlobalFree(block), nullptr);
  HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);  // still a valid, freeable block
  EXPECT_NE(empty, nullptr);
  GlobalFree(empty);
}
