// The on-disk cache of compiled shaders: entries read back exactly, damaged or foreign entries are
// ignored (never a crash or a wrong shader), the switch turns it off, a new build's folder
// removes only the folders of builds unused for a week.
#include "effect/shader_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace kvr::dx {
namespace {

namespace fs = std::filesystem;

CompiledShader Sample() {
  CompiledShader s;
  s.pixel = true;
  s.version = 0xFFFF0300;
  s.constantBytes = 96;
  s.glsl = "#version 330\nvoid main() {}\n";
  UniformField light;
  light.name = "Light", light.offset = 16, light.elements = 2, light.arrayStride = 32;
  UniformField colour;
  colour.name = "colour", colour.glslVecSize = 4, colour.rowMajor = true, colour.glslColumns = 3, colour.matrixStride = 16;
  light.members = {colour, colour};
  s.uniforms = {light};
  s.samplers = {{"Diffuse", 0}, {"Normal", 3}};
  return s;
}

std::string Encoded(const CompiledShader& s) { return EncodeCachedShader("key", s); }

TEST(ShaderCache, EntryReadsBackExactlyAndOnlyUnderItsKey) {
  const std::string bytes = EncodeCachedShader(std::string("vs_3_0\0main\0", 12), Sample());
  CompiledShader back;
  ASSERT_TRUE(DecodeCachedShader(bytes, std::string("vs_3_0\0main\0", 12), &back));
  EXPECT_EQ(Encoded(back), Encoded(Sample()));
  EXPECT_FALSE(DecodeCachedShader(bytes, std::string("vs_3_0\0main\0x", 13), &back));
  EXPECT_FALSE(DecodeCachedShader(bytes, "vs_3_0", &back));
}

TEST(ShaderCache, TruncatedGrownOrFlippedEntriesAreIgnored) {
  const std::string bytes = Encoded(Sample());
  CompiledShader out;
  for (size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(DecodeCachedShader(bytes.substr(0, size), "key", &out)) << "cut to " << size;
  EXPECT_FALSE(DecodeCachedShader(bytes + '\0', "key", &out));
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x41);
    EXPECT_FALSE(DecodeCachedShader(flipped, "key", &out)) << "byte " << at;
  }
}

// Every count and length in an entry that claims more than the entry holds is refused, with a
// valid checksum over the lie (a checksum does not stand in for the bounds).
TEST(ShaderCache, CountsBeyondTheEntryAreRefusedUnderAValidChecksum) {
  CompiledShader s = Sample();
  const std::string good = Encoded(s);
  auto resealed = [](std::string body) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : body) h = (h ^ c) * 0x100000001b3ull;
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(h >> (8 * i)));
    return body;
  };
  const std::string body = good.substr(0, good.size() - 8);
  CompiledShader out;
  ASSERT_TRUE(DecodeCachedShader(resealed(body), "key", &out));
  // Four bytes at every offset set to 0xFF: where they hit a length or a count the entry is
  // refused; elsewhere it may read, but never past its end.
  const size_t keyLength = 8, glslLength = 24, uniformCount = 28 + s.glsl.size();
  for (size_t at = 8; at + 4 <= body.size(); ++at) {
    std::string lie = body;
    for (int i = 0; i < 4; ++i) lie[at + i] = '\xFF';
    const bool read = DecodeCachedShader(resealed(lie), "key", &out);
    if (at == keyLength || at == glslLength || at == uniformCount) {
      EXPECT_FALSE(read) << "at " << at;
    }
  }
}

class ShaderCacheFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvr_shader_cache_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* old = std::getenv("XDG_CACHE_HOME");
    if (old) saved_ = old, hadOld_ = true;
    setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    unsetenv("KVR_D3DX9_NO_SHADER_CACHE");
  }
  void TearDown() override {
    if (hadOld_) setenv("XDG_CACHE_HOME", saved_.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    unsetenv("KVR_D3DX9_NO_SHADER_CACHE");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  size_t Entries() const {
    size_t n = 0;
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ignored)) n += e.is_regular_file();
    return n;
  }
  std::string dir_, saved_;
  bool hadOld_ = false;
};

TEST_F(ShaderCacheFiles, StoredShadersLoadInALaterLookupAndStaleBuildsAreRemoved) {
  const fs::path staleBuild = fs::path(dir_) / "kvr_d3dx9" / "a_stale_build";
  const fs::path liveBuild = fs::path(dir_) / "kvr_d3dx9" / "a_build_in_use";
  fs::create_directories(staleBuild);
  fs::create_directories(liveBuild);
  fs::last_write_time(staleBuild, fs::file_time_type::clock::now() - std::chrono::hours(24 * 8));
  CompiledShader out;
  EXPECT_FALSE(LoadCachedShader("key", &out));
  StoreCachedShader("key", Sample());
  EXPECT_FALSE(fs::exists(staleBuild));
  EXPECT_TRUE(fs::exists(liveBuild));
  EXPECT_EQ(Entries(), 1u);
  ASSERT_TRUE(LoadCachedShader("key", &out));
  EXPECT_EQ(Encoded(out), Encoded(Sample()));
  EXPECT_FALSE(LoadCachedShader("another key", &out));
  // A damaged file on disk is ignored, and replaced by the next store.
  for (const auto& e : fs::recursive_directory_iterator(dir_))
    if (e.is_regular_file()) std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << "KVRSHC1\nbroken";
  EXPECT_FALSE(LoadCachedShader("key", &out));
  StoreCachedShader("key", Sample());
  EXPECT_TRUE(LoadCachedShader("key", &out));
}

TEST_F(ShaderCacheFiles, SwitchedOffNothingIsReadOrWritten) {
  StoreCachedShader("key", Sample());
  setenv("KVR_D3DX9_NO_SHADER_CACHE", "1", 1);
  CompiledShader out;
  EXPECT_FALSE(LoadCachedShader("key", &out));
  StoreCachedShader("second", Sample());
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace kvr::dx
