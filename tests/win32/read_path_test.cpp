// Where a file to read is found: the working directory first, then the executable's folder.
#include <gtest/gtest.h>
#include <kvr_win32_host.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) { std::fclose(std::fopen(path.c_str(), "wb")); }

TEST(ReadablePath, TheWorkingDirectoryFirstThenTheExecutablesFolder) {
  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path here = fs::temp_directory_path() / ("kvr_read_path_" + std::to_string(getpid()));
  fs::create_directories(here / "sub");
  const fs::path before = fs::current_path();
  fs::current_path(here);
  const std::string name = "read_path_" + std::to_string(getpid()) + ".bin";
  Touch(beside / name);
  Touch(here / "sub" / "own.bin");
  EXPECT_EQ(KvrReadablePath(name), (beside / name).string());      // only beside the executable
  EXPECT_EQ(KvrReadablePath("sub/own.bin"), "sub/own.bin");        // in the working directory
  Touch(here / name);
  EXPECT_EQ(KvrReadablePath(name), name);                          // found first where the game runs
  EXPECT_EQ(KvrReadablePath("missing.bin"), "missing.bin");        // nowhere: as given
  EXPECT_EQ(KvrReadablePath("/no/such/file"), "/no/such/file");    // absolute: as given
  EXPECT_EQ(KvrReadablePath(""), "");
  fs::current_path(before);
  fs::remove(beside / name);
  fs::remove_all(here);
}

}  // namespace
