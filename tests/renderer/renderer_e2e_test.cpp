// The core's own frame loop with the device lost from frame 10 to 20 (KVR_LOSE_DEVICE): every
// Present until the reset raises "Render status" 0, the next "Fps Timer" resets the device and
// raises 1 once, and the frames after it are drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ICoreRenderer.h>
#include <IEngine.h>
#include <IRenderStatusEvent.h>
#include <kvr_win32_host.h>

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

std::vector<std::string> g_debug;
void CaptureDebug(const char* text, void*) { g_debug.push_back(text); }

class StatusRecorder : public IEventSystem {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetTarget(IEventSystem*) override { return S_OK; }
  HRESULT Dispatch(IEvent* event) override {
    IRenderStatusEvent* status = nullptr;
    if (SUCCEEDED(event->QueryInterface(IID_IRenderStatusEvent, reinterpret_cast<void**>(&status)))) {
      uint8_t value = 0xFF;
      status->GetStatus(&value);
      statuses.push_back(value);
      status->Release();
    }
    return S_OK;
  }
  std::vector<int> statuses;
};

int Count(const std::string& line) {
  int n = 0;
  for (const std::string& text : g_debug) n += text == line;
  return n;
}

TEST(RendererThroughTheCore, LostFramesRaiseStatusZeroAndTheFpsTimerRestoresTheDevice) {
  // The loop must end: the switches are set here too, whatever the test runner passes.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("KVR_FRAMES", "60", 1);
  setenv("KVR_FRAME_MS", "0", 1);
  setenv("KVR_TICK_MS", "34", 1);
  setenv("KVR_LOSE_DEVICE", "10-20", 1);
  KvrSetDebugOutputSink(&CaptureDebug, nullptr);
  IEngine* engine = nullptr;
  ASSERT_EQ(GetEngine(&engine), S_OK);
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  ASSERT_EQ(engine->Initialize(0, "renderer e2e", settings, 33, KVR_TEST_LOG_DIR "/renderer_e2e_test.log", 0), S_OK);
  void* plugin = nullptr;
  ASSERT_EQ(engine->GetPlugin(&plugin, 1, 0), S_OK);
  ICoreRenderer* renderer = static_cast<ICoreRenderer*>(plugin);
  IEventSystem* events = nullptr;
  renderer->GetEventSystem(&events);
  StatusRecorder recorder;
  events->SetTarget(&recorder);

  EXPECT_EQ(engine->Run(), S_OK);
  // Lost from frame 10 until the reset at the "Fps Timer" of frame 30 (Present reports the loss
  // until the device is reset).
  const int lost = Count("Device lost.");
  EXPECT_GE(lost, 11);
  EXPECT_LE(lost, 21);
  ASSERT_EQ(recorder.statuses.size(), static_cast<size_t>(lost) + 1);
  for (int i = 0; i < lost; ++i) EXPECT_EQ(recorder.statuses[i], 0);
  EXPECT_EQ(recorder.statuses.back(), 1);
  EXPECT_EQ(Count("TestStatus succeeded, rendering can be resumed."), 1);

  renderer->Release();
  engine->Release();
  KvrSetDebugOutputSink(nullptr, nullptr);

  // The core's log: Present succeeds again from the frame after the reset on.
  std::ifstream log(KVR_TEST_LOG_DIR "/renderer_e2e_test.log");
  std::stringstream text;
  text << log.rdbuf();
  const std::string content = text.str();
  const size_t reset = content.find("TestStatus succeeded, rendering can be resumed.");
  ASSERT_NE(reset, std::string::npos);
  EXPECT_NE(content.find("Core: Present returns 0x00000000 from frame", reset), std::string::npos);
}

}  // namespace
