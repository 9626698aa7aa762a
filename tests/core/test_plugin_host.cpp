/*
 * Tests CPluginHost with stub plugin libraries from STUB_PLUGINS_DIR. Load opens one library per
 * plugin kind from a folder, Start post-initialises the renderer first and then the rest, and
 * Close shuts them down in reverse. The stubs append lines to the file named by STUB_TRACE and
 * read STUB_KIND_n, STUB_FAIL_POSTINIT and STUB_RENDERER_INIT_FAIL to misbehave, so tests compare
 * the trace with an exact expected order. The fixture wires logger, file system, dispatcher, core
 * and host together, with the core pointing back at the host.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CCore.h"
#include "CDispatcher.h"
#include "CFileSystem.h"
#include "CPluginHost.h"
#include "log_capture.h"

namespace {

const std::string kPlugins = STUB_PLUGINS_DIR;

class PluginHostTest : public testing::Test {
 protected:
  // core is declared before host and gets the host only after both exist.
  PluginHostTest() : capture(&logger), fs(&logger), core(&logger, &fs), host(&logger, &fs, &dispatcher, &core) {
    core.SetHost(&host);
    // Tests run in parallel processes: one trace file each.
    trace =
        testing::TempDir() + "plugin_host_" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    // Removes the previous run's trace so only this test's lines are read.
    std::remove(trace.c_str());
    setenv("STUB_TRACE", trace.c_str(), 1);
    // The 800x600 size shows up in the renderer's Initialize trace line.
    settings = RenderSettings{800, 600, 32, 0, 0, 1};
  }
  ~PluginHostTest() override {
    // Tests also call Close themselves, so a second call must do no harm. The variables are unset
    // so the next test starts clean.
    host.Close();
    for (const char* name :
         {"STUB_TRACE", "STUB_KIND_1", "STUB_KIND_2", "STUB_FAIL_POSTINIT", "STUB_RENDERER_INIT_FAIL"})
      unsetenv(name);
  }

  std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    std::ifstream file(trace);
    // A missing trace file gives an empty list.
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  void ClearTrace() { std::remove(trace.c_str()); }

  template <typename F>
  F StubExport(const char* file, const char* name) {
    // RTLD_NOLOAD only finds a library that is already loaded, so this reaches the very copy the
    // host loaded, with its state. dlclose drops only this extra reference, so the function stays
    // valid while the host holds the library.
    void* library = dlopen((kPlugins + "/all/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr) << file;
    F function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    if (library) dlclose(library);
    return function;
  }

  CLogger logger;
  LogCapture capture;
  CFileSystem fs;
  CDispatcher dispatcher;
  CCore core;
  CPluginHost host;
  std::string trace;
  RenderSettings settings;
};

typedef HRESULT (*StubRaiseFunc)(const char*);
typedef IEventSystem* (*StubEventSystemFunc)();

TEST_F(PluginHostTest, PluginsAreCalledInTheStartUpAndShutdownOrder) {
  ASSERT_EQ(host.Load(kPlugins + "/all"), S_OK);
  ASSERT_EQ(host.Start(nullptr, settings), S_OK);
  host.Close();
  // After each plugin's GetEventSystem, a stub_ping reaches every plugin loaded so far, so each
  // plugin is connected as soon as its event system is taken. Post-init runs with the renderer
  // first and Close runs in reverse, with Shutdown before the renderer's PluginClose.
  const std::vector<std::string> expected = {
      "renderer: PluginInfomation",
      "renderer: PluginCreate",
      "renderer: GetEventSystem",
      "renderer: got stub_ping",  // the target is set before SetCore: a plugin may raise from there on
      "renderer: SetCore ok raise=ok",
      "renderer: SetLogger ok",
      "input: PluginInfomation",
      "input: PluginCreate",
      "input: GetEventSystem",
      "renderer: got stub_ping",
      "input: got stub_ping",
      "input: SetCore ok raise=ok",
      "input: SetLogger ok",
      "fileformats: PluginInfomation",
      "fileformats: PluginCreate",
      "fileformats: GetEventSystem",
      "renderer: got stub_ping",
      "input: got stub_ping",
      "fileformats: got stub_ping",
      "fileformats: SetCore ok raise=ok",
      "fileformats: SetLogger ok",
      "scenes: PluginInfomation",
      "scenes: PluginCreate",
      "scenes: GetEventSystem",
      "renderer: got stub_ping",
      "input: got stub_ping",
      "fileformats: got stub_ping",
      "scenes: got stub_ping",
      "scenes: SetCore ok raise=ok",
      "scenes: SetLogger ok",
      "renderer: PluginPostInit",
      "renderer: Initialize adapter=0 800x600",
      "input: PluginPostInit",
      "fileformats: PluginPostInit",
      "fileformats: RegisterFormat zip ok",
      "scenes: PluginPostInit",
      "scenes: renderer=yes input=yes filesystem=yes",
      "scenes: PluginClose",
      "fileformats: PluginClose",
      "input: PluginClose",
      "renderer: Shutdown",
      "renderer: PluginClose",
      "renderer: destroyed"};
  EXPECT_EQ(Trace(), expected);  // no "archive: Release": the core never released the handler
}

TEST_F(PluginHostTest, AnEventRaisedInOnePluginReachesEveryPluginUntilClose) {
  ASSERT_EQ(host.Load(kPlugins + "/all"), S_OK);
  ASSERT_EQ(host.Start(nullptr, settings), S_OK);
  std::set<IEventSystem*> systems;
  for (const CPluginHost::Slot& slot : CPluginHost::kPluginSlots) {
    auto events = StubExport<StubEventSystemFunc>(slot.file, "StubEventSystem");
    ASSERT_NE(events, nullptr);
    systems.insert(events());
  }
  // Four separate event systems, yet one raise below reaches all four in load order.
  EXPECT_EQ(systems.size(), 4u) << "plugins must not share one event system";

  auto raise = StubExport<StubRaiseFunc>("libKVR_Input.so", "StubRaise");
  ASSERT_NE(raise, nullptr);
  ClearTrace();
  EXPECT_EQ(raise("stub_ping"), S_OK);
  // An event nobody handles gives E_FAIL.
  EXPECT_EQ(raise("nobody listens"), E_FAIL);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"renderer: got stub_ping", "input: got stub_ping",
                                               "fileformats: got stub_ping", "scenes: got stub_ping"}));
  host.Close();
  ClearTrace();
  // After Close no plugin listens any longer.
  EXPECT_EQ(raise("stub_ping"), E_FAIL);
  EXPECT_TRUE(Trace().empty()) << "an event reached a closed plugin";
}

TEST_F(PluginHostTest, AMissingArchiveEntryIsAFailureAndTheHandlerIsForgottenBeforeClose) {
  ASSERT_EQ(host.Load(kPlugins + "/all"), S_OK);
  ASSERT_EQ(host.Start(nullptr, settings), S_OK);
  ClearTrace();
  IFile* file = reinterpret_cast<IFile*>(&host);
  EXPECT_EQ(fs.Open("t.zip;missing", &file), E_FAIL);
  EXPECT_EQ(file, nullptr);
  // The stub archive made a file for the missing entry, and the file system released it.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"archive: Open t.zip;missing mode=1", "archive: file released"}));
  host.Close();  // deletes the archive file system
  ClearTrace();
  EXPECT_LT(fs.Open("t.zip;missing", &file), 0);
  EXPECT_TRUE(Trace().empty());
}

TEST_F(PluginHostTest, AMissingRendererFailsWithAFatalLine) {
  // The "none" folder has no renderer, so Load fails with a fatal line naming the expected file
  // and loads nothing more. The empty trace shows that no plugin code ran.
  EXPECT_EQ(host.Load(kPlugins + "/none"), E_FAIL);
  const auto lines = capture.Containing("Core: plugin not loaded.");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LOG_FATAL);
  EXPECT_EQ(capture.Containing("file: " + kPlugins + "/none/libKVR_Renderer.so").size(), 1u);
  EXPECT_EQ(host.Find(PLUGIN_KIND_INPUT), nullptr);
  EXPECT_TRUE(Trace().empty());
}

TEST_F(PluginHostTest, MissingOtherPluginsAreLoggedAndTheEngineStarts) {
  ASSERT_EQ(host.Load(kPlugins + "/renderer_only"), S_OK);
  EXPECT_EQ(host.Start(nullptr, settings), S_OK);
  const auto lines = capture.Containing("Core: plugin not loaded.");
  ASSERT_EQ(lines.size(), 3u);
  // The three missing non-renderer plugins are each logged at LOG_MINOR only.
  for (const LogRecord& line : lines) EXPECT_EQ(line.level, LOG_MINOR);
  void* plugin = reinterpret_cast<void*>(1);
  // A kind with no plugin fails and clears the out pointer.
  EXPECT_EQ(core.GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0), E_FAIL);
  EXPECT_EQ(plugin, nullptr);
}

TEST_F(PluginHostTest, UnknownPluginKindsAreRefusedWithALogLine) {
  // The input library reports kind 9, which is refused, so no input plugin is kept.
  setenv("STUB_KIND_2", "9", 1);
  ASSERT_EQ(host.Load(kPlugins + "/all"), S_OK);
  EXPECT_EQ(capture.Containing("Core: unknown plugin kind 9.").size(), 1u);
  EXPECT_EQ(host.Find(PLUGIN_KIND_INPUT), nullptr);
  void* plugin = reinterpret_cast<void*>(1);
  EXPECT_EQ(core.GetPlugin(&plugin, 9, 0), E_FAIL);
  EXPECT_EQ(plugin, nullptr);
  EXPECT_EQ(capture.Containing("Core: GetPlugin: unknown plugin kind 9.").size(), 1u);
  EXPECT_EQ(core.GetPlugin(&plugin, PLUGIN_KIND_RENDERER, 0), S_OK);
  EXPECT_EQ(plugin, host.Renderer());  // the PluginCreate pointer, referenced
  // GetPlugin handed out a reference, which is given back here.
  static_cast<IUnknown*>(plugin)->Release();
}

TEST_F(PluginHostTest, APluginOfAnotherKindInTheRendererFileFails) {
  setenv("STUB_KIND_1", "2", 1);  // the stub renderer claims to be an input plugin
  // A renderer file holding another kind makes Load fail with a fatal line.
  EXPECT_EQ(host.Load(kPlugins + "/all"), E_FAIL);
  const auto lines = capture.Containing("where the renderer (kind 1) belongs");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LOG_FATAL);
}

// A scenes plugin under the input plugin's file name: that file is named and refused, and the
// genuine scenes plugin loads from its own.
TEST_F(PluginHostTest, APluginOfAnotherKindIsRefusedInTheFileItIsUnder) {
  setenv("STUB_KIND_2", "4", 1);  // the input stub claims to be a scenes plugin
  ASSERT_EQ(host.Load(kPlugins + "/all"), S_OK);
  // Logged at LOG_MINOR and naming only the input file; the scenes plugin still loads from its own
  // file.
  const auto lines = capture.Containing("Core: plugin of kind 4 where the input plugin (kind 2) belongs.");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LOG_MINOR);
  EXPECT_EQ(capture.Containing("file: " + kPlugins + "/all/libKVR_Input.so").size(), 1u);
  EXPECT_TRUE(capture.Containing("libKVR_Scenes.so").empty());
  EXPECT_EQ(capture.Containing("Plugin scenes 1 (tests) loaded.").size(), 1u);
  EXPECT_EQ(host.Find(PLUGIN_KIND_INPUT), nullptr);
  EXPECT_NE(host.Find(PLUGIN_KIND_SCENES), nullptr);
}

TEST_F(PluginHostTest, StartFailsWhenTheRendererFailsAndNothingElseStarts) {
  // The renderer's Initialize fails, so Start fails and no other plugin's PluginPostInit runs.
  setenv("STUB_RENDERER_INIT_FAIL", "1", 1);
  ASSERT_EQ(host.Load(kPlugins + "/all"), S_OK);
  ClearTrace();
  EXPECT_LT(host.Start(nullptr, settings), 0);
  EXPECT_EQ(capture.Containing("Core: the renderer could not be initialised.").size(), 1u);
  host.Close();
  const auto lines = Trace();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "renderer: PluginPostInit");
  EXPECT_EQ(lines[1], "renderer: Initialize adapter=0 800x600");
  for (const std::string& line : lines) {
    if (line.rfind("renderer", 0) != 0) {
      EXPECT_EQ(line.find("PluginPostInit"), std::string::npos) << line;
    }
  }
  // The last three lines are Shutdown, PluginClose and destroyed, so Shutdown is third from the
  // end.
  EXPECT_EQ(lines[lines.size() - 3], "renderer: Shutdown");  // the renderer cleans up what it began
}

TEST_F(PluginHostTest, AFailedScenesPostInitFailsStartButOtherFailuresDoNot) {
  // Input's PluginPostInit failing is logged at LOG_MINOR and Start still succeeds.
  setenv("STUB_FAIL_POSTINIT", "2", 1);
  ASSERT_EQ(host.Load(kPlugins + "/all"), S_OK);
  EXPECT_EQ(host.Start(nullptr, settings), S_OK);
  auto lines = capture.Containing("Core: PluginPostInit failed.");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LOG_MINOR);
  host.Close();

  capture.records.clear();
  // After Close the same host loads again. This time the scenes plugin fails PluginPostInit, which
  // is fatal, names its file and fails Start.
  setenv("STUB_FAIL_POSTINIT", "4", 1);
  ASSERT_EQ(host.Load(kPlugins + "/all"), S_OK);
  EXPECT_LT(host.Start(nullptr, settings), 0);
  lines = capture.Containing("Core: PluginPostInit failed.");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LOG_FATAL);
  EXPECT_EQ(capture.Containing("file: " + kPlugins + "/all/libKVR_Scenes.so").size(), 1u);
}

TEST_F(PluginHostTest, OverLongPluginFoldersFailWithALogLine) {
  // A folder name of kMaxPath characters is refused before any library is opened.
  EXPECT_EQ(host.Load(std::string(CFileSystem::kMaxPath, 'a')), E_FAIL);
  EXPECT_EQ(capture.Containing("Core: plugin path too long.").size(), 1u);
}

}  // namespace
