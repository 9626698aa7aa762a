// Runs the stub game through the real libCore.so with the stub renderer and the real input
// plugin, headless, and checks the trace the game and the renderer write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The test's own environment, filtered into the child's after the fixed entries.
extern char** environ;

namespace {

// Folder holding the stub plugin sets; the runs point KVR_PLUGIN_DIR at its game subfolder.
const std::string kPlugins = STUB_PLUGINS_DIR;

class EngineRun : public testing::Test {
 protected:
  EngineRun() {
    // Each test gets its own folder, named after the test. The trace is removed because StubTrace
    // only appends; an existing folder makes mkdir fail harmlessly.
    dir = testing::TempDir() + "core_e2e_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(dir.c_str(), 0755);
    std::remove((dir + "/trace.txt").c_str());
  }

  // Runs the stub game in `dir` with the environment plus `extra`; its exit status.
  int Run(const std::vector<std::string>& extra) {
    // Fixed entries come first: SDL's offscreen video and dummy audio drivers keep the run
    // headless, and STUB_TRACE points every stub at this test's trace file.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "KVR_FRAME_MS=0",
                                    "STUB_TRACE=" + dir + "/trace.txt"};
    env.insert(env.end(), extra.begin(), extra.end());
    // Inherited KVR_ and SDL_ variables are dropped, so only the entries set here and in extra
    // steer the core and SDL.
    for (char** entry = environ; *entry; ++entry)
      if (std::string(*entry).rfind("KVR_", 0) != 0 && std::string(*entry).rfind("SDL_", 0) != 0) env.push_back(*entry);
    std::vector<char*> envp;
    // envp points into env's strings, so env must stay unchanged until execve has run.
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      // The child runs inside dir, so relative names such as script.txt, shot.png and progress.txt
      // resolve there. 126 and 127 mark a failed chdir or a failed execve.
      if (chdir(dir.c_str()) != 0) _exit(126);
      char* argv[] = {const_cast<char*>(STUB_GAME), nullptr};
      execve(STUB_GAME, argv, envp.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A death by signal comes back as 128 plus the signal number, so it can never match the 0 the
    // tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    std::ifstream file(dir + "/trace.txt");
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  // The trace from its first line equal to `first`.
  std::vector<std::string> TraceFrom(const std::string& first) {
    std::vector<std::string> lines = Trace();
    // Lines before the match, such as plugin loading traces, are cut off. A line that never
    // appears gives an empty vector, which then fails the size checks.
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == first) return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end());
    return {};
  }
  std::string Log() {
    // Read in binary, so the log's bytes, including non-ASCII message text, compare unchanged.
    std::ifstream file(dir + "/kvr.log", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::string dir;
};

TEST_F(EngineRun, NinetyFramesOfUpdateDrawPresentBetweenCreateAndDestroy) {
  ASSERT_EQ(Run({"KVR_FRAMES=90", "KVR_TICK_MS=33", "KVR_PLUGIN_DIR=" + kPlugins + "/game"}), 0);
  std::vector<std::string> expected = {"game: Initialize 0x00000000", "game: create"};
  // With a 33 ms tick, 30 frames make 990 ms, still under a second, and 31 make 1023 ms.
  for (int frame = 1; frame <= 90; ++frame) {
    expected.push_back("game: update " + std::to_string(frame));
    expected.push_back("game: draw " + std::to_string(frame));
    expected.push_back("renderer: Present");
    // GetTickCount is frame x 33 ms: a second has passed after frames 31 and 62.
    if (frame == 31 || frame == 62) expected.push_back("renderer: Fps Timer");
  }
  // Shutdown order: the game's destroy callback, then the renderer's Shutdown and PluginClose,
  // then its destruction, and last the game's own line after Release.
  for (const char* line :
       {"game: destroy", "renderer: Shutdown", "renderer: PluginClose", "renderer: destroyed", "game: released"})
    expected.push_back(line);
  // Compared from the Initialize line on, so the loading traces before it are not pinned.
  EXPECT_EQ(TraceFrom("game: Initialize 0x00000000"), expected);
  const std::string log = Log();
  EXPECT_NE(log.find("[notice] \xD4\xF3\xD4\xEB\xE0 \xEF\xEE\xEF\xA8\xF0\xEB\xEE!!!\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Plugin KVR_Input_plugin 1.0 (Tallowmere) loaded."), std::string::npos) << log;
}

TEST_F(EngineRun, ScriptedKeysAndClicksReachTheGameInTheirFrames) {
  // Script lines read "<frame> <command> ...". The fifth line is malformed and must be logged with
  // its line number and skipped, while the other lines still run.
  std::ofstream(dir + "/script.txt") << "10 key 57 down\n20 mouse 100 200\n20 button 1 down\n20 button 1 up\n"
                                        "15 bogus line\n";
  ASSERT_EQ(Run({"KVR_FRAMES=30", "KVR_SCRIPT=script.txt", "KVR_SCREENSHOT=5:shot.png",
                 "KVR_PLUGIN_DIR=" + kPlugins + "/game"}),
            0);
  const std::vector<std::string> trace = Trace();
  std::vector<int> held;
  for (const std::string& line : trace)
    if (line.rfind("game: space held ", 0) == 0) held.push_back(std::stoi(line.substr(17)));
  std::vector<int> expectedHeld;
  // The script presses key 57 in frame 10 and never releases it, so space stays held through frame
  // 30.
  for (int frame = 10; frame <= 30; ++frame) expectedHeld.push_back(frame);
  EXPECT_EQ(held, expectedHeld);

  const std::vector<std::string> frame10 = TraceFrom("game: update 10");
  ASSERT_GE(frame10.size(), 3u);
  // frame10[0] is the update line itself. The key event is traced during the game's input Update,
  // before the held check.
  EXPECT_EQ(frame10[1], "renderer: got input_OnKeyDown key=57");
  const std::vector<std::string> frame20 = TraceFrom("game: update 20");
  ASSERT_GE(frame20.size(), 5u);
  // The three mouse commands of frame 20 come out in script order, all at the moved-to position,
  // with held going 0, 1, 0.
  EXPECT_EQ(std::vector<std::string>(frame20.begin() + 1, frame20.begin() + 5),
            (std::vector<std::string>{"renderer: got input_OnMouseMove x=100 y=200 dx=0 dy=0 wheel=0 held=0 button=0",
                                      "renderer: got input_OnMouseDown x=100 y=200 dx=0 dy=0 wheel=0 held=1 button=1",
                                      "renderer: got input_OnMouseUp x=100 y=200 dx=0 dy=0 wheel=0 held=0 button=1",
                                      "game: space held 20"}));
  const std::string log = Log();
  EXPECT_NE(log.find("KVR_SCRIPT: script.txt:5: malformed command \"15 bogus line\", skipped."), std::string::npos)
      << log;
  // A screenshot is requested for frame 5, but the run only logs that screenshots are unavailable.
  EXPECT_NE(log.find("KVR_SCREENSHOT: screenshots unavailable"), std::string::npos) << log;
}

TEST_F(EngineRun, WindowEventsReachTheInputPluginAndWindowCloseEndsTheLoop) {
  ASSERT_EQ(Run({"STUB_PUSH_SDL=1", "KVR_FRAMES=50", "KVR_PLUGIN_DIR=" + kPlugins + "/game"}), 0);
  const std::vector<std::string> frame6 = TraceFrom("game: update 6");
  ASSERT_GE(frame6.size(), 5u);
  // Events the game pushes after update 5 are delivered during frame 6's input Update, before the
  // held check.
  EXPECT_EQ(std::vector<std::string>(frame6.begin() + 1, frame6.begin() + 5),
            (std::vector<std::string>{"renderer: got input_OnKeyDown key=57",  // the repeat is no event
                                      "renderer: got input_OnMouseMove x=50 y=60 dx=0 dy=0 wheel=0 held=0 button=0",
                                      "renderer: got input_OnMouseDown x=50 y=60 dx=0 dy=0 wheel=0 held=1 button=1",
                                      "game: space held 6"}));
  // SDL_QUIT pushed after update 7 is seen at the start of frame 8, which still completes.
  const std::vector<std::string> tail = TraceFrom("game: update 8");
  ASSERT_GE(tail.size(), 5u);
  // No event line comes between update 8 and the held check, and the frame still draws and
  // presents before destroy.
  EXPECT_EQ(tail[1], "game: space held 8");
  EXPECT_EQ(tail[2], "game: draw 8");
  EXPECT_EQ(tail[3], "renderer: Present");
  EXPECT_EQ(tail[4], "game: destroy");
}

TEST_F(EngineRun, WithoutARendererInitializeFailsAndTheGameEndsQuietly) {
  // An empty plugin folder leaves no renderer to load, so Initialize fails and the game returns 0
  // without calling Run.
  ASSERT_EQ(Run({"KVR_FRAMES=5", "KVR_PLUGIN_DIR=" + dir + "/no_plugins"}), 0);
  // Only the game's Initialize line is traced; no plugin or callback line appears.
  EXPECT_EQ(Trace(), std::vector<std::string>{"game: Initialize 0x80004005"});
  const std::string log = Log();
  // The fatal message gives the full path of the renderer library it could not load.
  EXPECT_NE(log.find("[fatal] Core: plugin not loaded.\n  file: " + dir + "/no_plugins/libKVR_Renderer.so\n"),
            std::string::npos)
      << log;
}

// KVR_PROGRESS_FILE holds the last frame done; one that cannot be made costs the run nothing.
TEST_F(EngineRun, TheProgressFileHoldsTheLastFrameDone) {
  // Removed first, because the fixture only clears trace.txt.
  std::remove((dir + "/progress.txt").c_str());
  ASSERT_EQ(Run({"KVR_FRAMES=12", "KVR_PROGRESS_FILE=progress.txt", "KVR_PLUGIN_DIR=" + kPlugins + "/game"}), 0);
  std::ifstream file(dir + "/progress.txt", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // Ten zero-padded digits and a newline: after 12 frames, 0000000012.
  EXPECT_EQ(text.str(), "0000000012\n");

  // This time the progress file sits in a folder that does not exist; the run still exits 0 and
  // only logs the failure.
  ASSERT_EQ(Run({"KVR_FRAMES=12", "KVR_PROGRESS_FILE=" + dir + "/no_folder/progress.txt",
                 "KVR_PLUGIN_DIR=" + kPlugins + "/game"}),
            0);
  const std::string log = Log();
  EXPECT_NE(log.find("KVR_PROGRESS_FILE: cannot create \"" + dir + "/no_folder/progress.txt\""), std::string::npos)
      << log;
}

TEST_F(EngineRun, ScriptQuitEndsTheLoopAfterItsFrame) {
  std::ofstream(dir + "/script.txt") << "3 quit\n";
  ASSERT_EQ(Run({"KVR_SCRIPT=script.txt", "KVR_PLUGIN_DIR=" + kPlugins + "/game"}), 0);
  const std::vector<std::string> tail = TraceFrom("game: update 3");
  ASSERT_GE(tail.size(), 4u);
  // Frame 3 of the quit command still draws and presents before the destroy callback.
  EXPECT_EQ(tail[1], "game: draw 3");
  EXPECT_EQ(tail[2], "renderer: Present");
  EXPECT_EQ(tail[3], "game: destroy");
}

}  // namespace
