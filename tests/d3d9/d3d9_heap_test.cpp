// The heap settings the layer takes on Mesa's software rasterizer, and the switch that keeps
// glibc's defaults.
#include <gtest/gtest.h>
#include <kvr_d3d9_host.h>

#include <cstdlib>
#include <string>

namespace {

TEST(D3D9Heap, SettledOnlyOnSoftwareGlAndNotWhenSwitchedOff) {
  struct Case {
    const char* renderer;
    const char* defaultHeap;  // KVR_D3D9_DEFAULT_HEAP, null: unset
    BOOL settled;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, TRUE},
      {"softpipe", nullptr, TRUE},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "1", FALSE},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "0", TRUE},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", nullptr, FALSE},
      {nullptr, nullptr, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.renderer ? c.renderer : "null") + " / " + (c.defaultHeap ? c.defaultHeap : "unset"));
    if (c.defaultHeap)
      setenv("KVR_D3D9_DEFAULT_HEAP", c.defaultHeap, 1);
    else
      unsetenv("KVR_D3D9_DEFAULT_HEAP");
    EXPECT_EQ(KvrD3D9SettleHeapForSoftwareGl(c.renderer), c.settled);
  }
  unsetenv("KVR_D3D9_DEFAULT_HEAP");
}

}  // namespace
