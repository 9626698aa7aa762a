/*
 * Reads the headless run settings from environment variables: frame count and period, an input
 * script file, screenshot frames, and plugin and progress paths. Numbers pass through ParseWhole,
 * scripts through ParseScript and ParseCommand, screenshots through ParseScreenshots. A bad value
 * or line becomes a warning, its control bytes escaped by Printable, and is dropped while the rest
 * is kept; a null logger only silences the warnings.
 */
#include "HeadlessOptions.h"

#include <ILogger.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr uint32_t kMaxFrame = 1000000000u;
constexpr size_t kMaxLine = 1024;

// One leading minus and a magnitude up to 1000000 are allowed: "-40" gives -40, while "+40" and
// "--40" fail because ParseWhole takes digits only.
bool ParseInt(const std::string& text, int32_t* out) {
  const bool negative = !text.empty() && text[0] == '-';
  uint32_t value = 0;
  if (!ParseWhole(negative ? text.substr(1) : text, 1000000, &value)) return false;
  *out = negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
  return true;
}

bool ParseDirection(const std::string& text, bool* down) {
  if (text != "down" && text != "up") return false;
  *down = text == "down";
  return true;
}

// A command is a frame of 1 or more, a verb and exactly its arguments: "12 key 65 down" presses
// key 65 at frame 12, "30 wheel -3" turns the wheel at frame 30; an extra word makes the line
// malformed.
bool ParseCommand(const std::vector<std::string>& words, ScriptCommand* command) {
  if (words.size() < 2 || !ParseWhole(words[0], kMaxFrame, &command->frame) || command->frame == 0) return false;
  const std::string& verb = words[1];
  // Fields a verb does not use are cleared, so they always hold zero.
  command->a = command->b = 0;
  command->down = false;
  uint32_t number = 0;
  if (verb == "key" && words.size() == 4) {
    command->type = ScriptCommand::Key;
    if (!ParseWhole(words[2], 255, &number)) return false;
    command->a = static_cast<int32_t>(number);
    return ParseDirection(words[3], &command->down);
  }
  if (verb == "mouse" && words.size() == 4) {
    command->type = ScriptCommand::Mouse;
    return ParseInt(words[2], &command->a) && ParseInt(words[3], &command->b);
  }
  if (verb == "button" && words.size() == 4) {
    command->type = ScriptCommand::Button;
    if (!ParseWhole(words[2], 3, &number) || number == 0) return false;  // 1 left, 2 middle, 3 right
    command->a = static_cast<int32_t>(number);
    return ParseDirection(words[3], &command->down);
  }
  if (verb == "wheel" && words.size() == 3) {
    command->type = ScriptCommand::Wheel;
    return ParseInt(words[2], &command->a) && command->a != 0;
  }
  if (verb == "quit" && words.size() == 2) {
    command->type = ScriptCommand::Quit;
    return true;
  }
  return false;
}

void Warn(ILogger* logger, const std::string& text) {
  if (logger) logger->Warning(text.c_str());
}

// A value echoed in a warning, its control bytes written as \xNN: a line from a file must not
// break the log's lines or drive the terminal.
std::string Printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged; only bytes below 0x20 and 0x7F are escaped, a tab
    // becoming "\x09".
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
    shown += escaped;
  }
  return shown;
}

}  // namespace

bool ParseWhole(const std::string& text, uint32_t max, uint32_t* out) {
  // Ten digits at most keep the value within uint64_t before the max check; signs and spaces are
  // refused, leading zeros accepted, so "0042" gives 42.
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > max) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

std::vector<ScriptCommand> ParseScript(const std::string& text, const std::string& name, ILogger* logger) {
  std::vector<ScriptCommand> commands;
  std::istringstream lines(text);
  std::string line;
  for (size_t number = 1; std::getline(lines, line); ++number) {
    // Taken before the comment is cut off, so a warning quotes the line as written, shortened to
    // 80 bytes.
    const std::string shown = Printable(line.size() > 80 ? line.substr(0, 80) + "..." : line);
    // A skipped line still counts, so later line numbers in warnings stay right.
    if (line.size() > kMaxLine) {
      Warn(logger, "KVR_SCRIPT: " + name + ":" + std::to_string(number) + ": line too long, skipped.");
      continue;
    }
    // Everything from the first '#' is a comment; a line left with no words is skipped silently.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream wordStream(line);
    std::vector<std::string> words;
    for (std::string word; wordStream >> word;) words.push_back(word);
    if (words.empty()) continue;
    ScriptCommand command{};
    if (!ParseCommand(words, &command)) {
      Warn(logger,
           "KVR_SCRIPT: " + name + ":" + std::to_string(number) + ": malformed command \"" + shown + "\", skipped.");
      continue;
    }
    commands.push_back(command);
  }
  // Stable, so commands for one frame keep their order in the file.
  std::stable_sort(commands.begin(), commands.end(),
                   [](const ScriptCommand& x, const ScriptCommand& y) { return x.frame < y.frame; });
  return commands;
}

std::vector<Screenshot> ParseScreenshots(const std::string& spec, ILogger* logger) {
  std::vector<Screenshot> shots;
  std::istringstream items(spec);
  // Items split on commas and each on its first colon only, so a path may hold colons but no
  // commas: "30:a.png,60:b.png" gives two shots.
  for (std::string item; std::getline(items, item, ',');) {
    const size_t colon = item.find(':');
    Screenshot shot{0, std::string()};
    if (colon == std::string::npos || !ParseWhole(item.substr(0, colon), kMaxFrame, &shot.frame) || shot.frame == 0 ||
        colon + 1 >= item.size()) {
      Warn(logger,
           "KVR_SCREENSHOT: malformed item \"" + Printable(item.substr(0, 80)) + "\" (expected F:path.png), skipped.");
      continue;
    }
    shot.path = item.substr(colon + 1);
    shots.push_back(shot);
  }
  return shots;
}

HeadlessOptions ReadHeadlessOptions(ILogger* logger) {
  HeadlessOptions options;
  if (const char* value = std::getenv("KVR_FRAMES")) {
    // Zero or a bad value leaves frames at 0.
    if (!ParseWhole(value, kMaxFrame, &options.frames) || options.frames == 0) {
      Warn(logger, "KVR_FRAMES: \"" + Printable(std::string(value).substr(0, 40)) +
                       "\" is no frame count of 1 or more; ignored.");
      options.frames = 0;
    }
  }
  if (const char* value = std::getenv("KVR_FRAME_MS")) {
    uint32_t ms = 0;
    // A bad period leaves frameMs at its default.
    if (ParseWhole(value, 10000, &ms))
      options.frameMs = static_cast<int32_t>(ms);
    else
      Warn(logger,
           "KVR_FRAME_MS: \"" + Printable(std::string(value).substr(0, 40)) +
               "\" is no period from 0 to 10000 ms; ignored.");
  }
  // An empty value, here and for the paths below, counts as unset.
  if (const char* value = std::getenv("KVR_SCRIPT"); value && *value) {
    std::ifstream file(value, std::ios::binary);
    if (!file) {
      Warn(logger, "KVR_SCRIPT: cannot read \"" + std::string(value) + "\"; no input script.");
    } else {
      std::ostringstream text;
      text << file.rdbuf();
      options.script = ParseScript(text.str(), value, logger);
    }
  }
  if (const char* value = std::getenv("KVR_SCREENSHOT"); value && *value)
    options.screenshots = ParseScreenshots(value, logger);
  // Message boxes read it themselves (the Win32 layer); an answer they do not understand is named here.
  if (const char* value = std::getenv("KVR_MSGBOX"); value && strcasecmp(value, "yes") != 0 && strcasecmp(value, "no") != 0)
    Warn(logger, "KVR_MSGBOX: \"" + Printable(std::string(value).substr(0, 40)) + "\" is neither yes nor no; ignored.");
  if (const char* value = std::getenv("KVR_PLUGIN_DIR"); value && *value) options.pluginDir = value;
  if (const char* value = std::getenv("KVR_PROGRESS_FILE"); value && *value) options.progressPath = value;
  return options;
}
