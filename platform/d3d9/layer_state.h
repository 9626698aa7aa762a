// Process-wide state of the Direct3D 9 layer: the test hooks (factory, backend, adapter and caps
// overrides, one-shot results), the call trace and the counters of live objects.
#pragma once

#include <kvr_d3d9_host.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <type_traits>

namespace kvr_d3d9 {

struct Counters {
  std::atomic<UINT> devices{0}, defaultPool{0}, resources{0}, programs{0};
};
Counters& LiveCounters();

KvrD3D9Backend CurrentBackend();
// The one-shot result injected for `method`, consumed by this call.
bool TakeInjectedResult(const char* method, HRESULT* result);
// Overrides of the adapter configuration; false where the built-in answer holds.
bool ModeOverride(D3DFORMAT format, const D3DDISPLAYMODE** modes, UINT* count);
bool DesktopModeOverride(D3DDISPLAYMODE* mode);
D3DMULTISAMPLE_TYPE MaxMultiSample();
bool FormatOverride(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format, HRESULT* result);
void EditCaps(D3DCAPS9* caps);
KvrDirect3DFactory Factory(void** context);
void SetShaderLog(const std::string& text);

// ---- call trace ----
bool TraceEnabled(bool recordingDevice);
void AppendTrace(const std::string& line);

inline void TraceArg(std::string& s, const void* p) {
  char b[24];
  std::snprintf(b, sizeof b, p ? "%p" : "null", p);
  s += b;
}
inline void TraceArg(std::string& s, const char* text) { s += text ? text : "null"; }
inline void TraceArg(std::string& s, float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  s += b;
}
template <typename T>
inline std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>> TraceArg(std::string& s, T v) {
  if constexpr (!std::is_enum_v<T> && std::is_signed_v<T>)
    s += std::to_string((long long)v);
  else
    s += std::to_string((unsigned long long)v);
}

template <typename... Args>
void Trace(bool recordingDevice, const char* name, Args... args) {
  if (!TraceEnabled(recordingDevice)) return;
  std::string line = name;
  line += '(';
  bool first = true;
  ((line += first ? "" : ", ", first = false, TraceArg(line, args)), ...);
  line += ')';
  AppendTrace(line);
}

}  // namespace kvr_d3d9
