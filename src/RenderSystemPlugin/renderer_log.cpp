/*
 * Helpers behind the logging macros: Format builds message text, Entry writes one whole error
 * entry (open, three lines, close), and Write, Begin and End pass single lines or open and close
 * entries. Each one leaves the logger alone when it is null, and Debug copies text to the debugger
 * output.
 */
#include "renderer_log.h"

#include <cstdarg>
#include <cstdio>

#include <dxerr.h>
#include <windows.h>

namespace renderer_log {

std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list arguments;
  va_start(arguments, format);
  int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  // A negative result means an encoding error, which gives an empty string; a cut message still
  // returns a positive length, so the cut buffer is kept.
  if (written < 0) return std::string();
  return std::string(buffer);
}

void Entry(ILogger* logger, const char* file, int line, int32_t level, HRESULT hr, const char* message) {
  if (!logger) return;
  logger->BeginEntry(message, level);
  std::string text = std::string("file: ") + file;
  logger->AddLine(text.c_str());
  text = "line: " + std::to_string(line);
  logger->AddLine(text.c_str());
  // DXGetErrorDescription turns the HRESULT into text, so Guard's E_OUTOFMEMORY and E_FAIL are
  // described the same way.
  text = std::string("description: ") + DXGetErrorDescription(hr);
  logger->AddLine(text.c_str());
  logger->EndEntry();
}

void Debug(const char* text) {
  OutputDebugStringA(text);
  OutputDebugStringA("\n");
}

void Write(ILogger* logger, Line kind, const std::string& text, bool toDebug) {
  if (logger) {
    switch (kind) {
      case Line::Info:
        logger->Info(text.c_str());
        break;
      case Line::AddLine:
        logger->AddLine(text.c_str());
        break;
      case Line::Warning:
        logger->Warning(text.c_str());
        break;
      case Line::Error:
        logger->Error(text.c_str());
        break;
    }
  }
  // The debugger copy is written even when no logger is set.
  if (toDebug) Debug(text.c_str());
}

void Begin(ILogger* logger, const std::string& text, int32_t level, bool toDebug) {
  if (logger) logger->BeginEntry(text.c_str(), level);
  if (toDebug) Debug(text.c_str());
}

void End(ILogger* logger) {
  if (logger) logger->EndEntry();
}

}  // namespace renderer_log
