// Tick count, local time and debug output.
#include <kvr_win32_host.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Frame counter set by the host; GetTickCount derives its value from it when KVR_TICK_MS is set.
std::atomic<DWORD> g_frame{0};
std::mutex g_sink_mutex;
KvrDebugOutputSink g_sink = nullptr;
void* g_sink_context = nullptr;

// Reads KVR_TICK_MS once, on first call; a missing, non-numeric or negative value yields a step of
// 0 or less, which keeps the real clock.
long TickStep() {
  static const long step = [] {
    const char* value = std::getenv("KVR_TICK_MS");
    return value ? std::strtol(value, nullptr, 10) : 0L;
  }();
  return step;
}

}  // namespace

extern "C" void KvrSetFrameNumber(DWORD frame) { g_frame.store(frame); }
extern "C" DWORD KvrGetFrameNumber(void) { return g_frame.load(); }

extern "C" DWORD GetTickCount(void) {
  // Fixed step: with KVR_TICK_MS=16 and frame 10, the tick count is 160; the product wraps at 32
  // bits like DWORD arithmetic.
  if (long step = TickStep(); step > 0) return static_cast<DWORD>(g_frame.load() * static_cast<DWORD>(step));
  // Otherwise milliseconds of the monotonic clock, truncated to 32 bits.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

extern "C" void GetLocalTime(SYSTEMTIME* out) {
  if (!out) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  out->wYear = static_cast<WORD>(local.tm_year + 1900);
  out->wMonth = static_cast<WORD>(local.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  out->wDay = static_cast<WORD>(local.tm_mday);
  out->wHour = static_cast<WORD>(local.tm_hour);
  out->wMinute = static_cast<WORD>(local.tm_min);
  out->wSecond = static_cast<WORD>(local.tm_sec);
  // The sub-second part, 0 to 999, which std::tm cannot carry.
  out->wMilliseconds = static_cast<WORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
}

extern "C" void KvrSetDebugOutputSink(KvrDebugOutputSink sink, void* context) {
  std::lock_guard<std::mutex> lock(g_sink_mutex);
  g_sink = sink;
  g_sink_context = context;
}

extern "C" void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  {
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    // The sink runs under g_sink_mutex, so it must not call KvrSetDebugOutputSink or
    // OutputDebugStringA, and replacing the sink waits for a call in progress.
    if (g_sink) g_sink(text, g_sink_context);
  }
  // KVR_DEBUG_OUTPUT=1 (any value but empty or 0) shows the debugger output on stderr.
  static const bool to_stderr = [] {
    const char* value = std::getenv("KVR_DEBUG_OUTPUT");
    return value && *value && std::strcmp(value, "0") != 0;
  }();
  if (to_stderr) std::fputs(text, stderr);
}
