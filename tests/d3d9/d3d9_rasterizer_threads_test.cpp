// Mesa's software rasterizer draws on the thread that draws: the window's preparation turns its
// threads off (they free fences that they are still signalling, a crash now and then), and a
// device on a driver that runs them anyway says so.
#include <SDL.h>
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gl_fixture.h"

namespace {

std::string RasterizerThreads() {
  std::string names;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return "no /proc/self/task";
  while (const dirent* task = readdir(tasks)) {
    char path[300], name[32] = {};
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
    FILE* comm = task->d_name[0] == '.' ? nullptr : std::fopen(path, "r");
    if (!comm) continue;
    if (std::fgets(name, sizeof name, comm) && std::strncmp(name, "llvmpipe-", 9) == 0) names += name;
    std::fclose(comm);
  }
  closedir(tasks);
  return names;
}

// The device's GL context is current on this thread.
bool SoftwareRasterizer() {
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const char* renderer = getString ? reinterpret_cast<const char*>(getString(0x1F01 /* GL_RENDERER */)) : nullptr;
  return renderer && std::strstr(renderer, "llvmpipe");
}

class RasterizerThreadsOff : public GlDevice {
 protected:
  void SetUp() override {
    unsetenv("LP_NUM_THREADS");
    testing::internal::CaptureStderr();
    GlDevice::SetUp();
  }
};

class RasterizerThreadsAsked : public GlDevice {
 protected:
  void SetUp() override {
    setenv("LP_NUM_THREADS", "2", 1);
    testing::internal::CaptureStderr();
    GlDevice::SetUp();
  }
  void TearDown() override {
    GlDevice::TearDown();
    unsetenv("LP_NUM_THREADS");
  }
};

constexpr const char* kWarning = "Mesa's software rasterizer runs threads of its own";

TEST_F(RasterizerThreadsOff, FramesAreDrawnWithNoThreadOfTheDriver) {
  const bool software = SoftwareRasterizer();
  for (const D3DCOLOR colour : {0xff204080u, 0xffc0c000u, 0xff10e020u}) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    EXPECT_COLOR_NEAR(BackBufferPixel(32, 32), colour, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  if (!software) GTEST_SKIP() << "not Mesa's software rasterizer";
  EXPECT_EQ(RasterizerThreads(), "");
  EXPECT_EQ(err.find(kWarning), std::string::npos) << err;
}

// A value set before the window is kept, and the device says what it risks.
TEST_F(RasterizerThreadsAsked, AreKeptAndWarnedOf) {
  const bool software = SoftwareRasterizer();
  const std::string err = testing::internal::GetCapturedStderr();
  if (!software) GTEST_SKIP() << "not Mesa's software rasterizer";
  EXPECT_NE(RasterizerThreads(), "");
  EXPECT_NE(err.find(kWarning), std::string::npos) << err;
}

}  // namespace
