// Earlier builds of the D3DX layer left compiled shaders in <cache folder>/kvr_d3dx9/: the first
// effect creation of a process removes that folder whole, without following a link out of it.
// A program of its own, so that the creation here is its process's first.
#include <d3dx9.h>

#include "fake_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kvr::dx {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LeftoverFolder, TheFirstEffectCreationRemovesItAndNothingALinkInItNames) {
  const fs::path dir = fs::path(testing::TempDir()) / "d3dx9_leftover_folder";
  fs::remove_all(dir);
  const fs::path cache = dir / "cache", leftover = cache / "kvr_d3dx9", outside = dir / "outside.txt";
  fs::create_directories(leftover / "an_old_build" / "nested");
  std::ofstream(leftover / "an_old_build" / "0123456789abcdef.shader") << "an old entry";
  std::ofstream(outside) << "not the layer's";
  ASSERT_EQ(symlink(outside.c_str(), (leftover / "an_old_build" / "link").c_str()), 0);
  ASSERT_EQ(setenv("XDG_CACHE_HOME", cache.c_str(), 1), 0);

  test::FakeDevice device;
  const std::string text = "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                           "technique t { pass { VertexShader = compile vs_3_0 VS(); } }\n";
  ID3DXEffect* effect = nullptr;
  ASSERT_EQ(D3DXCreateEffect(&device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                             &effect, nullptr),
            S_OK);
  effect->Release();

  struct stat st {};
  EXPECT_NE(lstat(leftover.c_str(), &st), 0) << leftover << " remains";
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_EQ(Read(outside), "not the layer's");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kvr::dx
