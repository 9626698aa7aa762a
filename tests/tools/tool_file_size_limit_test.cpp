// The tools under a file size limit (ulimit -f, SIGXFSZ at its default as a shell leaves it):
// each write past the limit fails instead of killing the tool, which says "cannot write" naming
// the file and exits 1, and leaves no cut file and no temporary behind. A file that was there
// before under that name stays as it was. Every file the limited run did leave is whole: the
// same bytes as an unlimited run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_files.h"
#include "tool_process.h"
#include "whole_file.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::vector<std::string> argv;  // "{out}" stands for the run's output folder
  long limit;                     // bytes
};

std::vector<Case> Cases() {
  const std::string song = std::string(KVR_BIN_DIR) + "/sound/menu.xm", effect = std::string(KVR_DATA_DIR) + "/sun.glow";
  return {
      {"kftgen", {KVR_KFTGEN, "--font", KVR_DEJAVU_SANS, "--size", "18", "--out", "{out}/font.kft"}, 4096},
      {"xmgen", {KVR_XMGEN, "{out}/songs"}, 4096},
      {"xmgen corpus", {KVR_XMGEN, "--corpus", "{out}/corpus"}, 4096},
      {"xmrender", {KVR_XMRENDER, song, "{out}/song.wav", "--seconds", "1", "--quiet"}, 4096},
      {"glowgen", {KVR_GLOWGEN, "--out", "{out}/effects"}, 4096},
      {"glowgen volume", {KVR_GLOWGEN, "--volume", "{out}/volume.glow"}, 1024},
      {"glowsim sheet", {KVR_GLOWSIM, effect, "--updates", "12", "--quiet", "--png", "{out}/sheet.png"}, 1024},
      {"kscgen zip", {KVR_KSCGEN, "--out", "{out}/scene.zip"}, 1024},
      {"kscgen folder", {KVR_KSCGEN, "--out", "{out}/scene"}, 512},
      {"kscgen sky zip", {KVR_KSCGEN, "--sky", "{out}/sky.zip"}, 512},
      {"kscgen sky folder", {KVR_KSCGEN, "--sky", "{out}/sky"}, 64},
      {"kvr_fxc", {KVR_FXC, "--expand-includes", KVR_EFFECTS_SOURCE_DIR "/SkyBox.fx", "-o", "{out}/SkyBox.fx"}, 4096},
      {"ff_fixtures", {KVR_FF_FIXTURES, "{out}/corpus"}, 512},
  };
}

std::vector<std::string> Args(const Case& c, const std::string& out) {
  std::vector<std::string> argv;
  for (std::string arg : c.argv) {
    const size_t at = arg.find("{out}");
    argv.push_back(at == std::string::npos ? arg : arg.replace(at, 5, out));
  }
  return argv;
}

// Every entry under `folder` by its relative path: a file's bytes, a folder as "/".
std::map<std::string, std::string> Listing(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::vector<uint8_t> bytes = e.is_directory() ? std::vector<uint8_t>{'/'} : tools_test::ReadFile(e.path());
    entries[fs::relative(e.path(), folder).string()] = std::string(bytes.begin(), bytes.end());
  }
  return entries;
}

// The files a run says it cannot write, relative to its output folder.
std::vector<std::string> NotWritten(const std::string& err, const std::string& out) {
  std::vector<std::string> files;
  const std::string says = ": cannot write " + out + "/";
  for (size_t at = err.find(says); at != std::string::npos; at = err.find(says, at)) {
    at += says.size();
    files.push_back(err.substr(at, err.find('\n', at) - at));
  }
  return files;
}

TEST(ToolFileSizeLimits, ACutFileIsRemovedAndAnEarlierOneKept) {
  const std::string kOld = "the file the user had";
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string reference = tools_test::FreshFolder("limit_reference");
    ASSERT_EQ(tools_test::RunTool(Args(c, reference), reference).status, 0);
    const std::map<std::string, std::string> whole = Listing(reference);

    // A fresh output folder, then one where the files the first run could not write exist.
    std::vector<std::string> cut;
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(existed ? "over files that existed" : "into a fresh folder");
      const std::string out = tools_test::FreshFolder(existed ? "limit_existed" : "limit_fresh");
      for (const std::string& file : cut) {
        fs::create_directories(fs::path(out + "/" + file).parent_path());
        ASSERT_TRUE(kvr_tools::WriteWholeFile(out + "/" + file, kOld));
      }
      const tools_test::ToolRun run = tools_test::RunTool(Args(c, out), out, c.limit);
      EXPECT_TRUE(run.exited) << "killed";
      EXPECT_EQ(run.status, 1) << run.err;
      const std::vector<std::string> named = NotWritten(run.err, out);
      ASSERT_FALSE(named.empty()) << run.err;
      if (existed) {
        EXPECT_EQ(named, cut);
      }
      cut = named;
      const std::map<std::string, std::string> left = Listing(out);
      for (const std::string& file : named) {
        EXPECT_EQ(whole.count(file), 1u) << file << " is not a file of the tool's";
        if (existed) {
          EXPECT_EQ(left.count(file) ? left.at(file) : "(gone)", kOld) << file;
        } else {
          EXPECT_EQ(left.count(file), 0u) << file << " was cut and left";
        }
      }
      for (const auto& [file, bytes] : left) {
        if (existed && std::find(named.begin(), named.end(), file) != named.end()) continue;
        ASSERT_EQ(whole.count(file), 1u) << file << " is left that the tool does not write (a temporary?)";
        EXPECT_TRUE(bytes == whole.at(file)) << file << " is not whole";
      }
    }
  }
}

}  // namespace
