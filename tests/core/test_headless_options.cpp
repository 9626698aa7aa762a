/*
 * Tests parsing of headless run settings. ParseScript turns script text into commands ordered by
 * frame, keeping file order within a frame, and warns with file name and line number for each line
 * it skips. ParseScreenshots reads comma-separated frame:path items, and ReadHeadlessOptions reads
 * KVR_ environment variables, logging and ignoring bad values. Each test captures the logger's
 * records to see exactly which inputs were refused.
 */
#include <gtest/gtest.h>

#include "HeadlessOptions.h"
#include "log_capture.h"

namespace {

TEST(HeadlessScript, CommandsParseInFrameOrder) {
  CLogger logger;
  LogCapture capture(&logger);
  // '#' starts a comment to the end of the line, and blank lines are skipped. Sorted by frame, the
  // seven commands are 5 mouse, 10 key, 20 mouse, 20 button down, 20 button up, 25 wheel and 30
  // quit.
  const auto commands = ParseScript(
      "# comment\n20 mouse 100 200\n10 key 57 down\n\n20 button 1 down  # click\n20 button 1 up\n30 quit\n"
      "5 mouse -3 4\n25 wheel -2\n",
      "s.txt", &logger);
  EXPECT_TRUE(capture.records.empty());
  ASSERT_EQ(commands.size(), 7u);
  EXPECT_EQ(commands[0].frame, 5u);
  EXPECT_EQ(commands[0].a, -3);
  EXPECT_EQ(commands[1].type, ScriptCommand::Key);
  EXPECT_EQ(commands[1].a, 57);
  EXPECT_TRUE(commands[1].down);
  EXPECT_EQ(commands[2].type, ScriptCommand::Mouse);  // file order within a frame
  EXPECT_EQ(commands[2].b, 200);
  EXPECT_EQ(commands[3].type, ScriptCommand::Button);
  EXPECT_TRUE(commands[3].down);
  EXPECT_FALSE(commands[4].down);
  EXPECT_EQ(commands[5].type, ScriptCommand::Wheel);
  EXPECT_EQ(commands[5].a, -2);
  EXPECT_EQ(commands[6].type, ScriptCommand::Quit);
}

TEST(HeadlessScript, MalformedLinesAreLoggedWithFileAndLineAndSkipped) {
  // Among these: a missing, zero or non-numeric frame; keys of 256 or -1; a missing or unknown key
  // state; wrong argument counts; buttons 0 and 4; words after quit; an unknown command; numbers
  // too large; and a wheel with no or zero amount.
  const char* const bad[] = {
      "key 57 down",       "0 key 57 down",          "x key 57 down", "10 key 256 down", "10 key 57",
      "10 key 57 pressed", "10 key -1 down",         "10 mouse 1",    "10 mouse a b",    "10 mouse 1 2 3",
      "10 button 0 down",  "10 button 4 up",        "10 button 1",   "10 quit now",     "10 jump",
      "99999999999 quit",  "10 mouse 1 99999999999", "10 wheel",     "10 wheel 0",      "10 wheel up",
  };
  for (const char* line : bad) {
    CLogger logger;
    LogCapture capture(&logger);
    const auto commands = ParseScript(std::string("1 quit\n") + line + "\n", "bad.txt", &logger);
    EXPECT_EQ(commands.size(), 1u) << line;
    ASSERT_EQ(capture.records.size(), 1u) << line;
    EXPECT_EQ(capture.records[0].kind, LogRecordKind::Warning);
    // rfind at position 0 checks that the text starts with this prefix.
    EXPECT_EQ(capture.records[0].text.rfind("KVR_SCRIPT: bad.txt:2: malformed command", 0), 0u)
        << capture.records[0].text;
  }
}

TEST(HeadlessScript, OverLongAndBinaryLinesAreSkipped) {
  CLogger logger;
  LogCapture capture(&logger);
  const std::string text = std::string(5000, 'k') + "\n\x01\xff\x80 \n3 quit";
  const auto commands = ParseScript(text, "long.txt", &logger);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(capture.Containing("long.txt:1: line too long").size(), 1u);
  EXPECT_EQ(capture.Containing("long.txt:2: malformed").size(), 1u);
  // The echoed line shows its control bytes escaped, the rest as it is.
  EXPECT_EQ(capture.Containing("malformed command \"\\x01\xff\x80 \", skipped.").size(), 1u);
}

TEST(HeadlessScript, EchoedLinesShowControlBytesEscaped) {
  CLogger logger;
  LogCapture capture(&logger);
  // The carriage return before "\n" stays part of the line, and ESC, CR and DEL are shown as
  // upper-case \x escapes.
  ParseScript("1 key 57 down\x1b[2J\r\n2 quit\x7f\n", "esc.txt", &logger);
  EXPECT_EQ(capture.Containing("esc.txt:1: malformed command \"1 key 57 down\\x1B[2J\\x0D\", skipped.").size(), 1u);
  EXPECT_EQ(capture.Containing("esc.txt:2: malformed command \"2 quit\\x7F\", skipped.").size(), 1u);
}

TEST(HeadlessScreenshots, ItemsParseAndMalformedOnesAreLogged) {
  CLogger logger;
  LogCapture capture(&logger);
  // "x:" has no numeric frame, "0:" has frame zero, "7:" has an empty path and "nothing" has no
  // colon: four logged items, two kept.
  const auto shots = ParseScreenshots("600:a.png,x:b.png,0:c.png,7:,1200:dir/d.png,nothing", &logger);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].frame, 600u);
  EXPECT_EQ(shots[0].path, "a.png");
  EXPECT_EQ(shots[1].frame, 1200u);
  EXPECT_EQ(shots[1].path, "dir/d.png");
  EXPECT_EQ(capture.Containing("KVR_SCREENSHOT: malformed item").size(), 4u);
}

TEST(HeadlessOptions, EnvironmentSwitchesAreReadAndBadValuesIgnoredWithALogLine) {
  CLogger logger;
  LogCapture capture(&logger);
  // These variables belong to the whole process and are unset at the end, so later tests do not
  // see them.
  setenv("KVR_FRAMES", "90", 1);
  setenv("KVR_FRAME_MS", "0", 1);
  setenv("KVR_SCRIPT", "/nonexistent/script.txt", 1);
  HeadlessOptions options = ReadHeadlessOptions(&logger);
  EXPECT_EQ(options.frames, 90u);
  EXPECT_EQ(options.frameMs, 0);
  EXPECT_EQ(capture.Containing("KVR_SCRIPT: cannot read \"/nonexistent/script.txt\"").size(), 1u);

  setenv("KVR_FRAMES", "-5", 1);
  setenv("KVR_FRAME_MS", "fast", 1);
  unsetenv("KVR_SCRIPT");
  options = ReadHeadlessOptions(&logger);
  // After the refusals, frames reads 0 and frameMs reads -1, while "0" for KVR_FRAME_MS was
  // accepted above.
  EXPECT_EQ(options.frames, 0u);
  EXPECT_EQ(options.frameMs, -1);
  EXPECT_EQ(capture.Containing("KVR_FRAMES: \"-5\"").size(), 1u);
  EXPECT_EQ(capture.Containing("KVR_FRAME_MS: \"fast\"").size(), 1u);

  // Both answers are accepted whatever their case, with no log line.
  for (const char* answer : {"yes", "No"}) {
    setenv("KVR_MSGBOX", answer, 1);
    ReadHeadlessOptions(&logger);
    EXPECT_TRUE(capture.Containing("KVR_MSGBOX").empty()) << answer;
  }
  setenv("KVR_MSGBOX", "maybe", 1);
  ReadHeadlessOptions(&logger);
  EXPECT_EQ(capture.Containing("KVR_MSGBOX: \"maybe\" is neither yes nor no; ignored.").size(), 1u);
  unsetenv("KVR_MSGBOX");
  unsetenv("KVR_FRAMES");
  unsetenv("KVR_FRAME_MS");
}

}  // namespace
