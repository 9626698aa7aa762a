// The test hooks, call trace and counters behind kvr_d3d9_host.h.
#include "layer_state.h"

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace kvr_d3d9 {
namespace {

// One process-wide object holds every hook. The mutex guards all fields, including the atomics on
// the write side. backend, traceEnabled and anyInjected are atomics so that the per-call readers
// (CurrentBackend, TraceEnabled, TakeInjectedResult) can skip the lock.
struct Hooks {
  std::mutex mutex;
  KvrDirect3DFactory factory = nullptr;
  void* factoryContext = nullptr;
  // Read on every device call, so atomics rather than the mutex.
  std::atomic<KvrD3D9Backend> backend{KVR_D3D9_BACKEND_GL};
  std::atomic<bool> traceEnabled{false};
  // traceCopy is the snapshot that KvrD3D9GetCallLog returns. The caller's pointer stays readable
  // while AppendTrace keeps growing trace, until the next GetCallLog replaces the snapshot.
  std::string trace, traceCopy;
  // Per-format override of the adapter's mode list. A format missing from the map means the
  // built-in list applies.
  std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
  bool hasDesktop = false;
  D3DDISPLAYMODE desktop{};
  D3DMULTISAMPLE_TYPE maxSamples = D3DMULTISAMPLE_4_SAMPLES;
  // Keyed by (usage, resource type, format), all widened to DWORD, so a result applies only to
  // that exact triple.
  std::map<std::tuple<DWORD, DWORD, DWORD>, HRESULT> formats;
  KvrD3D9CapsEdit capsEdit = nullptr;
  std::map<std::string, HRESULT> injected;
  // Mirrors !injected.empty(), so TakeInjectedResult can leave without locking in the usual case
  // where nothing is injected.
  std::atomic<bool> anyInjected{false};
  std::string shaderLog;
};

// A function-local static is built on first use, and C++ makes that construction thread-safe, so
// the first caller from any thread finds it ready.
Hooks& H() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

Counters& LiveCounters() {
  static Counters counters;
  return counters;
}

KvrD3D9Backend CurrentBackend() { return H().backend; }

bool TakeInjectedResult(const char* method, HRESULT* result) {
  Hooks& h = H();
  // Relaxed load without the lock: while nothing is injected, every call returns here.
  if (!h.anyInjected.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> lock(h.mutex);
  auto it = h.injected.find(method);
  if (it == h.injected.end()) return false;
  *result = it->second;
  // One-shot: the entry is erased once it is taken, and the fast flag is recomputed from what is
  // left.
  h.injected.erase(it);
  h.anyInjected = !h.injected.empty();
  return true;
}

// On success, *modes points into the vector held by the map. It stays valid until that format's
// list is set again, erased or cleared by KvrD3D9ResetTestHooks.
bool ModeOverride(D3DFORMAT format, const D3DDISPLAYMODE** modes, UINT* count) {
  std::lock_guard<std::mutex> lock(H().mutex);
  auto it = H().modes.find(format);
  if (it == H().modes.end()) return false;
  *modes = it->second.data();
  *count = (UINT)it->second.size();
  return true;
}

bool DesktopModeOverride(D3DDISPLAYMODE* mode) {
  std::lock_guard<std::mutex> lock(H().mutex);
  if (H().hasDesktop) *mode = H().desktop;
  return H().hasDesktop;
}

D3DMULTISAMPLE_TYPE MaxMultiSample() {
  std::lock_guard<std::mutex> lock(H().mutex);
  return H().maxSamples;
}

bool FormatOverride(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format, HRESULT* result) {
  std::lock_guard<std::mutex> lock(H().mutex);
  auto it = H().formats.find({usage, (DWORD)type, (DWORD)format});
  if (it == H().formats.end()) return false;
  *result = it->second;
  return true;
}

// Copies the callback under the lock and calls it after releasing it. The edit can then call the
// hook setters, which take the same non-recursive mutex, without deadlocking.
void EditCaps(D3DCAPS9* caps) {
  KvrD3D9CapsEdit edit;
  {
    std::lock_guard<std::mutex> lock(H().mutex);
    edit = H().capsEdit;
  }
  if (edit) edit(caps);
}

KvrDirect3DFactory Factory(void** context) {
  std::lock_guard<std::mutex> lock(H().mutex);
  *context = H().factoryContext;
  return H().factory;
}

void SetShaderLog(const std::string& text) {
  std::lock_guard<std::mutex> lock(H().mutex);
  H().shaderLog = text;
}

// Example: with the log disabled and the backend SILENT, a recording device gets false. With the
// backend GL, the same device gets true, and every device gets true when the backend is RECORDING.
bool TraceEnabled(bool recordingDevice) {
  if (H().traceEnabled) return true;
  const KvrD3D9Backend backend = H().backend;
  return backend == KVR_D3D9_BACKEND_RECORDING || (recordingDevice && backend != KVR_D3D9_BACKEND_SILENT);
}

void AppendTrace(const std::string& line) {
  std::lock_guard<std::mutex> lock(H().mutex);
  // Bounded so a forgotten trace in a long run cannot eat the memory.
  if (H().trace.size() > (64u << 20)) return;
  H().trace += line;
  H().trace += '\n';
}

}  // namespace kvr_d3d9

using namespace kvr_d3d9;

extern "C" {

void KvrD3D9SetFactory(KvrDirect3DFactory factory, void* context) {
  std::lock_guard<std::mutex> lock(H().mutex);
  H().factory = factory;
  H().factoryContext = context;
}

void KvrD3D9SetBackend(KvrD3D9Backend backend) {
  std::lock_guard<std::mutex> lock(H().mutex);
  H().backend = backend;
}

void KvrD3D9EnableCallLog(BOOL enable) {
  std::lock_guard<std::mutex> lock(H().mutex);
  H().traceEnabled = enable != FALSE;
}

const char* KvrD3D9GetCallLog(void) {
  std::lock_guard<std::mutex> lock(H().mutex);
  H().traceCopy = H().trace;
  return H().traceCopy.c_str();
}

void KvrD3D9ClearCallLog(void) {
  std::lock_guard<std::mutex> lock(H().mutex);
  // Clears only the text; whether tracing is enabled stays as it was.
  H().trace.clear();
}

void KvrD3D9SetAdapterModes(D3DFORMAT format, const D3DDISPLAYMODE* modes, UINT count) {
  std::lock_guard<std::mutex> lock(H().mutex);
  // Only a null pointer removes the override. A non-null pointer with count 0 stores an empty
  // list, which ModeOverride then reports as an override with no modes.
  if (!modes)
    H().modes.erase(format);
  else
    H().modes[format].assign(modes, modes + count);
}

void KvrD3D9SetDesktopMode(const D3DDISPLAYMODE* mode) {
  std::lock_guard<std::mutex> lock(H().mutex);
  H().hasDesktop = mode != nullptr;
  if (mode) H().desktop = *mode;
}

void KvrD3D9SetMaxMultiSample(D3DMULTISAMPLE_TYPE samples) {
  std::lock_guard<std::mutex> lock(H().mutex);
  H().maxSamples = samples;
}

void KvrD3D9OverrideFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format, HRESULT result) {
  std::lock_guard<std::mutex> lock(H().mutex);
  // A later call for the same triple replaces the earlier result.
  H().formats[{usage, (DWORD)type, (DWORD)format}] = result;
}

void KvrD3D9SetCapsEdit(KvrD3D9CapsEdit edit) {
  std::lock_guard<std::mutex> lock(H().mutex);
  H().capsEdit = edit;
}

void KvrD3D9InjectResult(const char* method, HRESULT result) {
  if (!method) return;
  std::lock_guard<std::mutex> lock(H().mutex);
  // Only one result is pending per method name: injecting again before the call happens replaces
  // it.
  H().injected[method] = result;
  H().anyInjected = true;
}

const char* KvrD3D9GetShaderLog(void) {
  std::lock_guard<std::mutex> lock(H().mutex);
  // The pointer refers to shaderLog itself, so the next SetShaderLog changes or invalidates the
  // text.
  return H().shaderLog.c_str();
}

// The shader log, the trace snapshot and the live counters are not touched here.
void KvrD3D9ResetTestHooks(void) {
  std::lock_guard<std::mutex> lock(H().mutex);
  Hooks& h = H();
  h.factory = nullptr;
  h.factoryContext = nullptr;
  h.backend = KVR_D3D9_BACKEND_GL;
  h.traceEnabled = false;
  h.trace.clear();
  h.modes.clear();
  h.hasDesktop = false;
  h.maxSamples = D3DMULTISAMPLE_4_SAMPLES;
  h.formats.clear();
  h.capsEdit = nullptr;
  h.injected.clear();
  h.anyInjected = false;
}

// Each counter is loaded on its own, so the four values are not one atomic snapshot.
void KvrD3D9GetCounters(KvrD3D9Counters* counters) {
  if (!counters) return;
  Counters& c = LiveCounters();
  counters->devices = c.devices;
  counters->defaultPool = c.defaultPool;
  counters->resources = c.resources;
  counters->programs = c.programs;
}

}  // extern "C"
