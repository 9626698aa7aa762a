// The renderer's error entries, message formatting and exception guard.
#include <gtest/gtest.h>

#include <stdexcept>

#include <dxerr.h>

#include "capture_logger.h"
#include "renderer_log.h"

namespace {

// Entry writes exactly five logger lines: a begin line with the level and message, then the file,
// the line number and the error's description, then an end line. The last call passes a null
// logger and only has to return without writing anything or crashing.
TEST(RendererLog, EntryHasMessageFileLineDescriptionAndEnd) {
  CaptureLogger logger;
  renderer_log::Entry(&logger, "src/RenderSystemPlugin/device.cpp", 42, 3, E_FAIL, "failure to clear buffers");
  ASSERT_EQ(logger.lines.size(), 5u);
  EXPECT_EQ(logger.lines[0], "begin 3 failure to clear buffers");
  EXPECT_EQ(logger.lines[1], "line file: src/RenderSystemPlugin/device.cpp");
  EXPECT_EQ(logger.lines[2], "line line: 42");
  EXPECT_EQ(logger.lines[3], std::string("line description: ") + DXGetErrorDescription(E_FAIL));
  EXPECT_EQ(logger.lines[4], "end");
  renderer_log::Entry(nullptr, "x", 1, 3, E_FAIL, "no logger: nothing happens");
}

// Format caps its output at 1023 characters, so the 2000-character input comes back 1023 long.
// KVR_REPORT uses its text argument as a value for "%s", so the percent signs in "100% %s %n"
// reach the log literally.
TEST(RendererLog, FormatCutsAt1023CharactersAndNeverReadsTextAsFormat) {
  std::string long_text(2000, 'x');
  EXPECT_EQ(renderer_log::Format("%s", long_text.c_str()).size(), 1023u);
  CaptureLogger logger;
  KVR_REPORT(&logger, 2, E_FAIL, "%s", "100% %s %n");
  EXPECT_EQ(logger.lines[0], "begin 2 100% %s %n");
}

// KVR_GUARD turns std::bad_alloc into E_OUTOFMEMORY and any other exception into E_FAIL, each with
// one five-line level-3 entry; index 3 is that entry's description line. A body that returns
// normally passes its code, here S_FALSE, through unchanged.
TEST(RendererLog, GuardTurnsExceptionsIntoCodesWithOneEntry) {
  CaptureLogger logger;
  ILogger* slot = &logger;
  EXPECT_EQ(KVR_GUARD(slot, []() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(logger.lines[0], std::string("begin 3 ") + std::bad_alloc().what());
  EXPECT_EQ(logger.lines[3], std::string("line description: ") + DXGetErrorDescription(E_OUTOFMEMORY));
  logger.lines.clear();
  EXPECT_EQ(KVR_GUARD(slot, []() -> HRESULT { throw std::runtime_error("x"); }), E_FAIL);
  EXPECT_EQ(logger.lines[0], "begin 3 unknown exception");
  EXPECT_EQ(logger.lines.size(), 5u);
  EXPECT_EQ(KVR_GUARD(slot, []() -> HRESULT { return S_FALSE; }), S_FALSE);
}

}  // namespace
