// The core's switches for headless, scripted runs, read from the environment:
//   KVR_FRAMES=N          quit after N frames
//   KVR_FRAME_MS=ms       update period instead of the game's (0: unpaced)
//   KVR_SCRIPT=file       input by frame number, one command a line:
//                         "F key <dik> down|up", "F mouse <x> <y>", "F button <1-3> down|up",
//                         "F wheel <notches>" (not 0; > 0 away from the user), "F quit"
//                         ('#' starts a comment; frames count from 1)
//   KVR_SCREENSHOT=F:path.png[,F:path.png...]   save the back buffer after frame F's draw
//   KVR_MSGBOX=yes|no     checked here (a malformed answer is logged); the Win32 layer's boxes take it
//   KVR_PLUGIN_DIR=folder plugins from this folder instead of the one holding libCore.so (tests)
//   KVR_PROGRESS_FILE=path  the number of the last frame done, kept up to date (ProgressFile)
// A malformed value or script line is logged (naming the file and line) and skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ILogger;

struct ScriptCommand {
  enum Type { Key, Mouse, Button, Wheel, Quit };
  uint32_t frame;
  Type type;
  int32_t a;  // key: DirectInput code; mouse: x; button: number; wheel: notches
  int32_t b;  // mouse: y
  bool down;  // key, button
};

struct Screenshot {
  uint32_t frame;
  std::string path;
};

struct HeadlessOptions {
  uint32_t frames = 0;                // 0: until Quit or the window closes
  int32_t frameMs = -1;               // < 0: the game's period
  std::vector<ScriptCommand> script;  // in frame order, file order within a frame
  std::vector<Screenshot> screenshots;
  std::string pluginDir;     // empty: the folder of libCore.so
  std::string progressPath;  // empty: no progress file
};

HeadlessOptions ReadHeadlessOptions(ILogger* logger);

// The parts, for tests. `name` labels messages (the script's file name).
std::vector<ScriptCommand> ParseScript(const std::string& text, const std::string& name, ILogger* logger);
std::vector<Screenshot> ParseScreenshots(const std::string& spec, ILogger* logger);
// A decimal whole number from 0 to max with nothing around it.
bool ParseWhole(const std::string& text, uint32_t max, uint32_t* out);
