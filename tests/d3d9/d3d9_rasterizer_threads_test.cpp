// Mesa's software rasterizer draws on the thread that draws: the window's preparation turns its
// threads off (they free fences that they are still signalling, a crash now and then), and a
// device on a driver that runs them anyway says so.
#include <SDL.h>
#include <kvr_d3d9_host.h>

#include <cstring>
#include <string>

#include "gl_fixture.h"

namespace {

// The device's GL context is current on this thread.
bool SoftwareRasterizer() {
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const char* renderer = getString ? reinterpret_cast<const char*>(getString(0x1F01 /* GL_RENDERER */)) : nullptr;
  return renderer && std::strstr(renderer, "llvmpipe");
}

// LP_NUM_THREADS as the window is made (nullptr: unset).
class RasterizerThreads : public GlDevice, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    if (GetParam()) setenv("LP_NUM_THREADS", GetParam(), 1);
    else unsetenv("LP_NUM_THREADS");
    testing::internal::CaptureStderr();
    GlDevice::SetUp();
  }
  void TearDown() override {
    GlDevice::TearDown();
    unsetenv("LP_NUM_THREADS");
  }
};
using RasterizerThreadsOff = RasterizerThreads;
using RasterizerThreadsAsked = RasterizerThreads;

constexpr const char* kWarning = "kvr_d3d9: Mesa's software rasterizer runs";

TEST_P(RasterizerThreadsOff, FramesAreDrawnWithNoThreadOfTheDriver) {
  const bool software = SoftwareRasterizer();
  for (const D3DCOLOR colour : {0xff204080u, 0xffc0c000u, 0xff10e020u}) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    EXPECT_COLOR_NEAR(BackBufferPixel(32, 32), colour, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  if (!software) GTEST_SKIP() << "not Mesa's software rasterizer";
  EXPECT_EQ(KvrD3D9CountRasterizerThreads(), 0u);
  EXPECT_EQ(err.find(kWarning), std::string::npos) << err;
}

// An empty value counts as unset: the driver would run one thread a core for it.
INSTANTIATE_TEST_SUITE_P(UnsetOrEmpty, RasterizerThreadsOff, testing::Values(nullptr, ""));

// A value set before the window is kept, and the device says what it risks and what to do.
TEST_P(RasterizerThreadsAsked, AreKeptAndWarnedOf) {
  const bool software = SoftwareRasterizer();
  const std::string err = testing::internal::GetCapturedStderr();
  if (!software) GTEST_SKIP() << "not Mesa's software rasterizer";
  EXPECT_EQ(KvrD3D9CountRasterizerThreads(), 2u);
  EXPECT_NE(err.find("kvr_d3d9: Mesa's software rasterizer runs 2 threads of its own (LP_NUM_THREADS=2), which crash "
                     "the program now and then; start the program with LP_NUM_THREADS unset or 0 to draw without them"),
            std::string::npos)
      << err;
}

INSTANTIATE_TEST_SUITE_P(Two, RasterizerThreadsAsked, testing::Values("2"));

}  // namespace
