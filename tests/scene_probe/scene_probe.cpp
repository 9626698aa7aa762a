// scene_probe <scenario>: the real core offscreen with the renderer plugin, one scenario built
// through IRenderer, its probes printed one a line; exit 0 when all are ok, 1 on any miss, 2 for
// an unknown scenario or a core that does not start.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <ICore.h>
#include <IEngine.h>
#include <d3d9.h>
#include <kvr_d3d9_host.h>

#include "scenario.h"

// Declared with C linkage so the unmangled name is the one resolved; main calls it once to get the
// engine.
extern "C" HRESULT GetEngine(IEngine** out);

namespace {

// A function-local static is built on first use, so registrations running during static
// initialisation in other files never reach an unconstructed map.
std::map<std::string, ScenarioRun>& Scenarios() {
  static std::map<std::string, ScenarioRun> scenarios;
  return scenarios;
}

// Each of the four 8-bit channels is compared on its own; 0xFF0000FF against 0xFE0002FF differs by
// 1 and 2, so it passes at tolerance 2 and fails at 1.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace

// Registering the same name twice keeps the later run.
ScenarioRegistration::ScenarioRegistration(const char* name, ScenarioRun run) { Scenarios()[name] = run; }

// The previous frame is presented before logging starts, so the trace holds only this scene's
// calls. A null scene just presents. Failure skips the read-back.
bool ScenarioContext::RenderFrame(IRenderer::IScene* scene) {
  HRESULT hr = renderer->Present();
  KvrD3D9EnableCallLog(TRUE);
  KvrD3D9ClearCallLog();
  if (SUCCEEDED(hr) && scene) hr = renderer->RenderScene(scene);
  trace_ = KvrD3D9GetCallLog();
  KvrD3D9EnableCallLog(FALSE);
  char what[64];
  std::snprintf(what, sizeof what, "frame 0x%08X", unsigned(hr));
  Check(SUCCEEDED(hr), what);
  return SUCCEEDED(hr) && ReadBack();
}

// frame_ is zero-filled first, so a failed read leaves black pixels rather than the previous
// frame's. Rows are kWidth * 4 bytes of 32-bit pixels.
bool ScenarioContext::ReadBack() {
  frame_.assign(size_t(kWidth) * kHeight, 0);
  IDirect3DSurface9* back = nullptr;
  HRESULT hr = hooks->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  if (SUCCEEDED(hr)) hr = KvrD3D9ReadSurface(back, frame_.data(), kWidth * 4);
  if (back) back->Release();
  char what[64];
  std::snprintf(what, sizeof what, "read back 0x%08X", unsigned(hr));
  Check(SUCCEEDED(hr), what);
  return SUCCEEDED(hr);
}

// Only whole lines count: a match must start the trace or follow a newline, and end the trace or
// precede one. So "DrawPrimitive(4, 0, 20)" does not count for "DrawPrimitive(4, 0, 2)".
int ScenarioContext::TraceCount(const std::string& line) const {
  int n = 0;
  for (size_t at = 0; (at = trace_.find(line, at)) != std::string::npos; at += line.size())
    n += (at == 0 || trace_[at - 1] == '\n') && (at + line.size() == trace_.size() || trace_[at + line.size()] == '\n');
  return n;
}

void ScenarioContext::Probe(int x, int y, uint32_t expected, int tolerance) {
  const uint32_t actual = Pixel(x, y);
  const bool ok = Near(actual, expected, tolerance);
  std::printf("%d %d %08X %08X %s\n", x, y, unsigned(expected), unsigned(actual), ok ? "ok" : "MISS");
  misses += !ok;
}

// A size mismatch counts every pixel of the frame as differing.
void ScenarioContext::ProbeFrame(const std::vector<uint32_t>& expected, int tolerance, const std::string& what) {
  size_t differing = 0;
  if (expected.size() != frame_.size())
    differing = frame_.size();
  else
    for (size_t i = 0; i < frame_.size(); ++i) differing += !Near(frame_[i], expected[i], tolerance);
  Check(differing == 0, what + ": " + std::to_string(differing) + " pixels differ");
}

void ScenarioContext::Check(bool passed, const std::string& what) {
  if (passed) return;
  std::printf("%s MISS\n", what.c_str());
  ++misses;
}

// Release runs in reverse order of holding, so later objects go before the earlier ones they were
// made from.
void ScenarioContext::ReleaseHeld() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->Release();
  held_.clear();
}

int main(int argc, char** argv) {
  // Anything but exactly one argument is treated as an unknown scenario.
  const auto found = argc == 2 ? Scenarios().find(argv[1]) : Scenarios().end();
  if (found == Scenarios().end()) {
    std::fprintf(stderr, "usage: scene_probe <scenario>; scenarios:");
    for (const auto& entry : Scenarios()) std::fprintf(stderr, " %s", entry.first.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  IEngine* engine = nullptr;
  const RenderSettings settings = {ScenarioContext::kWidth, ScenarioContext::kHeight, 32, 0, 0, 1};
  if (FAILED(GetEngine(&engine)) || engine->Initialize(0, "scene probe", settings, 33, "scene_probe.log", 0) < 0) {
    std::fprintf(stderr, "the core did not start\n");
    return 2;
  }
  ScenarioContext context;
  void* plugin = nullptr;
  // Stays 2 unless both the renderer and its test hooks are obtained.
  int result = 2;
  if (SUCCEEDED(engine->GetPlugin(&plugin, PLUGIN_KIND_RENDERER, 0))) {
    ICoreRenderer* core = static_cast<ICoreRenderer*>(plugin);
    core->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&context.renderer));
    // QueryInterface added its own reference for context.renderer, so the plugin's reference can
    // go.
    core->Release();
  }
  if (context.renderer &&
      SUCCEEDED(context.renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&context.hooks)))) {
    found->second(context);
    // Held objects are released while the renderer and hooks are still alive.
    context.ReleaseHeld();
    result = context.misses ? 1 : 0;
  }
  if (context.hooks) context.hooks->Release();
  if (context.renderer) context.renderer->Release();
  engine->Release();
  return result;
}
