// How every renderer object reports: one error entry per failure (message and level, then
// "file: ", "line: ", "description: " with the DirectX text of the code), single progress
// lines, the debugger output, and the exception guard that keeps exceptions inside the plugin.
// Every call is skipped when no logger is set; texts are never used as format strings.
#pragma once

#include <new>
#include <string>

#include <ILogger.h>

namespace renderer_log {

// Messages are formatted into 1024 characters (longer ones are cut).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Entry(ILogger* logger, const char* file, int line, int32_t level, HRESULT hr, const char* message);

// The text, then a line break, to the debugger output.
void Debug(const char* text);

// Single lines through the logger (when set); with toDebug also to the debugger output.
enum class Line { Info, AddLine, Warning, Error };
void Write(ILogger* logger, Line kind, const std::string& text, bool toDebug);
void Begin(ILogger* logger, const std::string& text, int32_t level, bool toDebug);
void End(ILogger* logger);

// Runs body; std::bad_alloc becomes an entry with its own text and E_OUTOFMEMORY, anything else
// "unknown exception" and E_FAIL. The logger is read through its slot after the body ran.
template <typename Body>
HRESULT Guard(ILogger* const& logger, const char* file, int line, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc& error) {
    Entry(logger, file, line, LOG_ERROR, E_OUTOFMEMORY, error.what());
    return E_OUTOFMEMORY;
  } catch (...) {
    Entry(logger, file, line, LOG_ERROR, E_FAIL, "unknown exception");
    return E_FAIL;
  }
}

}  // namespace renderer_log

// An error entry at this source line; the message may be a printf format with arguments.
#define KVR_REPORT(logger, level, hr, ...) \
  renderer_log::Entry((logger), __FILE__, __LINE__, (level), (hr), renderer_log::Format(__VA_ARGS__).c_str())
#define KVR_GUARD(logger, ...) renderer_log::Guard((logger), __FILE__, __LINE__, __VA_ARGS__)
