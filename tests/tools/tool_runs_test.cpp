// The authoring tools as a user runs them from a shell: output folders that do not exist yet are
// made, and an input that does not exist is named as missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "test_files.h"

namespace {

std::string Fresh(const std::string& name) {
  const std::string dir = testing::TempDir() + "tool_runs_" + name;
  std::system(("rm -rf '" + dir + "'").c_str());
  return dir;
}

TEST(ToolRuns, TheGeneratorsMakeTheirOutputFolder) {
  const std::string songs = Fresh("songs") + "/new/sound";
  ASSERT_EQ(std::system((std::string(KVR_XMGEN) + " '" + songs + "'").c_str()), 0);
  EXPECT_FALSE(tools_test::ReadFile(songs + "/menu.xm").empty());
  const std::string effects = Fresh("effects") + "/new/data";
  ASSERT_EQ(std::system((std::string(KVR_GLOWGEN) + " --out '" + effects + "'").c_str()), 0);
  EXPECT_FALSE(tools_test::ReadFile(effects + "/sun.glow").empty());
}

TEST(ToolRuns, XmrenderNamesAMissingSongAsMissing) {
  const std::string dir = Fresh("missing");
  const std::string err = dir + ".err";
  const int status = std::system((std::string(KVR_XMRENDER) + " '" + dir + "/none.xm' '" + dir + ".wav' 2>'" + err + "'").c_str());
  EXPECT_NE(status, 0);
  const std::vector<uint8_t> bytes = tools_test::ReadFile(err);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text, "xmrender: " + dir + "/none.xm does not exist\n");
  EXPECT_NE(access((dir + ".wav").c_str(), F_OK), 0) << "no output for a missing song";
}

}  // namespace
