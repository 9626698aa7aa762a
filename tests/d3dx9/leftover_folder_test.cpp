// Earlier builds of the D3DX layer left compiled shaders in <cache folder>/kvr_d3dx9/: the first
// effect creation of a process removes that folder whole, without following a link out of it or
// entering a mount in it, and says on stderr what went. Each case makes that first creation in a
// child process of its own.
#include <d3dx9.h>

#include "fake_device.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// The process's first effect creation, with the cache folder at `cache`; exits 0 when it succeeded.
void CreateTheFirstEffect(const fs::path& cache) {
  if (setenv("XDG_CACHE_HOME", cache.c_str(), 1) != 0) std::exit(2);
  test::FakeDevice device;
  const std::string text = "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                           "technique t { pass { VertexShader = compile vs_3_0 VS(); } }\n";
  ID3DXEffect* effect = nullptr;
  if (D3DXCreateEffect(&device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr, &effect,
                       nullptr) != S_OK)
    std::exit(1);
  effect->Release();
  std::exit(0);
}

TEST(LeftoverFolder, TheFirstEffectCreationRemovesItAndNothingALinkInItNames) {
  const fs::path dir = fs::path(testing::TempDir()) / "d3dx9_leftover_folder";
  fs::remove_all(dir);
  const fs::path cache = dir / "cache", leftover = cache / "kvr_d3dx9", outside = dir / "outside.txt";
  fs::create_directories(leftover / "an_old_build" / "nested");
  std::ofstream(leftover / "an_old_build" / "0123456789abcdef.shader") << "an old entry";
  std::ofstream(outside) << "not the layer's";
  ASSERT_EQ(symlink(outside.c_str(), (leftover / "an_old_build" / "link").c_str()), 0);

  // Four entries under it: the build's folder, the one nested in it, the shader and the link.
  EXPECT_EXIT(CreateTheFirstEffect(cache), testing::ExitedWithCode(0),
              "kvr_d3dx9: removed .*/cache/kvr_d3dx9, the shader cache of earlier builds \\(4 entries\\)");

  struct stat st {};
  EXPECT_NE(lstat(leftover.c_str(), &st), 0) << leftover << " remains";
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_EQ(Read(outside), "not the layer's");
  fs::remove_all(dir);
}

// A folder of the same file system bind-mounted inside: the device is the same, the mount is not.
TEST(LeftoverFolder, AMountInItKeepsAllItHolds) {
  const fs::path dir = fs::path(testing::TempDir()) / "d3dx9_leftover_mount";
  const fs::path cache = dir / "cache", leftover = cache / "kvr_d3dx9", mounted = leftover / "m", kept = dir / "kept";
  umount2(mounted.c_str(), MNT_DETACH);  // an earlier run's, stopped half-way
  fs::remove_all(dir);
  fs::create_directories(kept / "sub");
  fs::create_directories(mounted);
  fs::create_directories(leftover / "an_old_build");
  std::ofstream(kept / "keep.txt") << "keep";
  std::ofstream(kept / "sub" / "deep.txt") << "deep";
  std::ofstream(leftover / "an_old_build" / "0123456789abcdef.shader") << "an old entry";
  if (mount(kept.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    const int error = errno;
    fs::remove_all(dir);
    GTEST_SKIP() << "no bind mount here: " << std::strerror(error);
  }
  struct stat keptStatus {}, leftoverStatus {};
  EXPECT_EQ(stat(kept.c_str(), &keptStatus), 0);
  EXPECT_EQ(stat(leftover.c_str(), &leftoverStatus), 0);
  EXPECT_EQ(keptStatus.st_dev, leftoverStatus.st_dev) << "not the same-device case";

  // The old build's folder and its shader go; the mount point, and so the folder, stay.
  EXPECT_EXIT(CreateTheFirstEffect(cache), testing::ExitedWithCode(0),
              "kvr_d3dx9: removed 2 entries of .*/cache/kvr_d3dx9, the shader cache of earlier builds; the rest stays");
  EXPECT_EQ(Read(mounted / "keep.txt"), "keep");
  const bool unmounted = umount(mounted.c_str()) == 0;
  EXPECT_TRUE(unmounted) << std::strerror(errno);
  EXPECT_EQ(Read(kept / "keep.txt"), "keep");
  EXPECT_EQ(Read(kept / "sub" / "deep.txt"), "deep");
  EXPECT_FALSE(fs::exists(leftover / "an_old_build"));
  EXPECT_TRUE(fs::is_directory(mounted));
  if (unmounted) fs::remove_all(dir);
}

}  // namespace
}  // namespace kvr::dx
