// The core's log. Levels: 0 detail, 1 notice, 2 minor failure, 3 error, 4 fatal, 5 leaks.
// An entry is begun with a text and a level, extended by lines ("file: ", "line: ",
// "description: ") and ended. Texts are byte strings, written as given.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_ILogger = {0x3525E915, 0xCE23, 0x461D, {0x9E, 0x54, 0x45, 0xE2, 0xC0, 0x1B, 0xA9, 0xF8}};

enum LogLevel : int32_t {
  LOG_DETAIL = 0,
  LOG_NOTICE = 1,
  LOG_MINOR = 2,
  LOG_ERROR = 3,
  LOG_FATAL = 4,
  LOG_LEAKS = 5,
};

struct ILogger : public IUnknown {
  virtual HRESULT Write(const char* text, int32_t level) = 0;
  virtual HRESULT BeginEntry(const char* text, int32_t level) = 0;
  virtual HRESULT EndEntry() = 0;
  virtual HRESULT Info(const char* text) = 0;
  virtual HRESULT AddLine(const char* text) = 0;
  virtual HRESULT Warning(const char* text) = 0;
  virtual HRESULT Error(const char* text) = 0;
};
