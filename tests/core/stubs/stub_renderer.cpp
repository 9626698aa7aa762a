// A renderer plugin (kind 1) that draws nothing and traces every call the core makes.
// STUB_RENDERER_INIT_FAIL=1: ICoreRenderer::Initialize fails. STUB_KIND_1=n: it reports kind n.
#include <ICore.h>
#include <ICoreRenderer.h>
#include <ILogger.h>

#include "CEventSystem.h"
#include "stub_common.h"

namespace {

// The renderer the core receives. OnFpsTimer stays subscribed to "Fps Timer" for the object's
// whole life, and the Release that brings count_ to 0 deletes it.
class StubRenderer final : public ICoreRenderer {
 public:
  StubRenderer() {
    // The event system's list owns this delegate, which holds the raw this pointer; the destructor
    // must remove it before the object is gone.
    CEventSystem::GetInstance()->Subscribe("Fps Timer", CreateDelegate(this, &StubRenderer::OnFpsTimer));
  }
  ~StubRenderer() {
    // A second delegate, equal to the subscribed one, serves as the probe. Unsubscribe frees the
    // owned delegate and leaves the probe to be deleted here.
    IDelegate1<void, IEvent*>* probe = CreateDelegate(this, &StubRenderer::OnFpsTimer);
    CEventSystem::GetInstance()->Unsubscribe("Fps Timer", probe);
    delete probe;
    if (core_) core_->Release();
    if (logger_) logger_->Release();
    StubTrace("renderer: destroyed");
  }
  void OnFpsTimer(IEvent*) { StubTrace("renderer: Fps Timer"); }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // The same object answers all three ids, with a reference added; any other id gets null and
    // E_NOINTERFACE.
    if (iid != IID_IUnknown && iid != IID_ICommonPlugin && iid != IID_ICoreRenderer) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++count_); }
  ULONG Release() override {
    const int32_t count = --count_;
    // The last Release deletes the renderer. That unsubscribes it, releases core_ and logger_, and
    // traces "renderer: destroyed", which the end-to-end test expects after PluginClose.
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  HRESULT GetEventSystem(IEventSystem** out) override {
    StubTrace("renderer: GetEventSystem");
    *out = CEventSystem::GetInstance();
    return S_OK;
  }
  HRESULT SetCore(IUnknown* core) override {
    const HRESULT result = core->QueryInterface(IID_ICore, reinterpret_cast<void**>(&core_));
    StubTrace(std::string("renderer: SetCore ") + (SUCCEEDED(result) ? "ok" : "failed") +
              " raise=" + (StubRaise("stub_ping") == S_OK ? "ok" : "failed"));
    return result;
  }
  HRESULT SetLogger(IUnknown* logger) override {
    const HRESULT result = logger->QueryInterface(IID_ILogger, reinterpret_cast<void**>(&logger_));
    StubTrace(std::string("renderer: SetLogger ") + (SUCCEEDED(result) ? "ok" : "failed"));
    return result;
  }
  HRESULT Initialize(HWND, uint32_t adapter, const RenderSettings* settings) override {
    StubTrace("renderer: Initialize adapter=" + std::to_string(adapter) + " " + std::to_string(settings->width) + "x" +
              std::to_string(settings->height));
    // Any non-zero STUB_RENDERER_INIT_FAIL makes Initialize fail, after its trace line is written.
    return StubSwitch("RENDERER_INIT_FAIL", 0) ? E_FAIL : S_OK;
  }
  HRESULT Shutdown() override {
    StubTrace("renderer: Shutdown");
    return S_OK;
  }
  HRESULT GetImageFileExtensions(const char** out) override {
    *out = "";
    return S_OK;
  }
  // Every texture format is reported as supported, while the adapter queries, setters and draw
  // calls below all fail, with null outputs where they have one.
  HRESULT IsTextureFormatSupported(uint32_t, TextureFormat) override { return S_OK; }
  HRESULT GetAdaptersInfo(IAdaptersInfo** out) override {
    *out = nullptr;
    return E_FAIL;
  }
  HRESULT GetAdapterDisplayModes(uint32_t, IAdapterDisplayModes** out) override {
    *out = nullptr;
    return E_FAIL;
  }
  HRESULT GetShaderVersions(uint32_t, uint8_t*) override { return E_FAIL; }
  HRESULT SetDisplayMode(const DisplayMode*, bool) override { return E_FAIL; }
  HRESULT SetBackBufferCount(uint32_t) override { return E_FAIL; }
  HRESULT SetMultisampling(uint32_t, uint32_t) override { return E_FAIL; }
  HRESULT SetFullscreen(bool) override { return E_FAIL; }
  HRESULT DrawLine(const Vertex2D*) override { return E_FAIL; }
  HRESULT DrawRectangle(const Vertex2D*) override { return E_FAIL; }
  HRESULT DrawSystemText(int32_t, int32_t, float, float, float, float, const char*) override { return E_FAIL; }
  HRESULT Present() override {
    StubTrace("renderer: Present");
    return S_OK;
  }

 private:
  int32_t count_ = 1;
  ICore* core_ = nullptr;
  ILogger* logger_ = nullptr;
};

}  // namespace

KVR_PLUGIN_EXPORT PluginInfo* PluginInfomation(PluginInfo* info) {
  StubTrace("renderer: PluginInfomation");
  // STUB_KIND_1=n makes the renderer report kind n; unset, it stays the renderer kind.
  info->kind = StubSwitch("KIND_1", PLUGIN_KIND_RENDERER);
  info->name = "StubRenderer";
  info->vendor = "tests";
  info->version = "1";
  info->description = "traces the core's calls";
  return info;
}

KVR_PLUGIN_EXPORT HRESULT PluginCreate(void** out) {
  StubTrace("renderer: PluginCreate");
  // Only the renderer subscribes the input events, so every "got input_..." line in the trace
  // comes from it.
  StubSubscribe("renderer", true);
  *out = static_cast<ICoreRenderer*>(new StubRenderer);
  return S_OK;
}

KVR_PLUGIN_EXPORT HRESULT PluginPostInit() {
  StubTrace("renderer: PluginPostInit");
  return S_OK;
}

KVR_PLUGIN_EXPORT HRESULT PluginClose() {
  // Does not free the renderer; the core's final Release does, after this call.
  StubTrace("renderer: PluginClose");
  return S_OK;
}
