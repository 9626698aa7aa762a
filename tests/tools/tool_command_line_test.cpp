// Every tool's command line as a user first meets it: --help and -h print the usage on stdout and
// exit 0, an option the tool does not know prints the usage on stderr and exits 2, and neither
// writes anything, even after arguments that would have made files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_process.h"

namespace {

struct Tool {
  const char* name;
  std::vector<std::string> argv;  // a command line that writes into the working folder
};

std::vector<Tool> Tools() {
  const std::string tools = KVR_TOOLS_SOURCE_DIR, python = KVR_PYTHON3;
  const std::string song = std::string(KVR_BIN_DIR) + "/sound/menu.xm", effect = std::string(KVR_DATA_DIR) + "/sun.glow";
  return {
      {"kftgen", {KVR_KFTGEN, "--font", KVR_DEJAVU_SANS, "--size", "18", "--out", "font.kft"}},
      {"xmgen", {KVR_XMGEN, "songs"}},
      {"xmgen corpus", {KVR_XMGEN, "--corpus", "corpus"}},
      {"xmrender", {KVR_XMRENDER, song, "out.wav", "--seconds", "1"}},
      {"xmplay", {KVR_XMPLAY, song, "--seconds", "1"}},
      {"glowgen", {KVR_GLOWGEN, "--out", "effects"}},
      {"glowsim", {KVR_GLOWSIM, effect, "--updates", "3", "--png", "sheet.png"}},
      {"kscgen", {KVR_KSCGEN, "--out", "scene.zip"}},
      {"kvr_fxc", {KVR_FXC, "--expand-includes", KVR_EFFECTS_SOURCE_DIR "/2D.fx", "-o", "2D.fx"}},
      {"ff_fixtures", {KVR_FF_FIXTURES, "corpus"}},
      {"scenedemo", {KVR_SCENEDEMO}},
      {"guidemo", {KVR_GUIDEMO}},
      {"gen_images.py", {python, tools + "/images/gen_images.py", "--out", "images"}},
      {"wavgen.py", {python, tools + "/wavgen/wavgen.py", "--out", "sounds"}},
      {"pack_zip.py", {python, tools + "/dataset/pack_zip.py", "out.zip", song}},
  };
}

bool Empty(const std::string& folder) { return std::filesystem::is_empty(folder); }

TEST(ToolCommandLines, HelpIsUsageOnStdoutAndAnUnknownOptionUsageOnStderrWritingNothing) {
  for (const Tool& tool : Tools()) {
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(tool.name) + " " + help);
      const std::string folder = tools_test::FreshFolder("command_line");
      std::vector<std::string> argv = tool.argv;
      argv.push_back(help);
      const tools_test::ToolRun run = tools_test::RunTool(argv, folder);
      EXPECT_TRUE(run.exited && run.status == 0) << run.status << "\n" << run.err;
      EXPECT_EQ(run.out.rfind("usage:", 0), 0u) << run.out;
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(Empty(folder));
    }
    SCOPED_TRACE(std::string(tool.name) + " --bogus");
    const std::string folder = tools_test::FreshFolder("command_line");
    std::vector<std::string> argv = tool.argv;
    argv.push_back("--bogus");
    const tools_test::ToolRun run = tools_test::RunTool(argv, folder);
    EXPECT_TRUE(run.exited && run.status == 2) << run.status << "\n" << run.err;
    EXPECT_NE(run.err.find("--bogus"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Empty(folder));
  }
}

}  // namespace
