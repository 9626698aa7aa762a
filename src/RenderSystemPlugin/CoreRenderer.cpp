// Start-up, device creation and destruction, and the frame: the device for the core's window
// (windowed or full screen), its present parameters, and Present, which leaves the device in a
// begun, cleared scene between frames.
#include "CKVRRenderer.h"
#include "CRenderStatusEvent.h"
#include "display_format.h"
#include "renderer_log.h"

using renderer_log::Begin;
using renderer_log::End;
using renderer_log::Format;
using renderer_log::Line;
using renderer_log::Write;

namespace {

// Widens a 32-bit value to the unsigned long that the %lu conversions in the log formats expect.
unsigned long U(uint32_t value) { return static_cast<unsigned long>(value); }

// Takes the major shader model from a D3D9 caps version word, which keeps it in bits 8 to 15: a
// vertex shader version of 0xFFFE0300 gives 3.
uint32_t ShaderMajor(DWORD version) { return (version >> 8) & 0xFFu; }

}  // namespace

// Checks the requested format and sample count on adapter 0 for both windowed and full-screen use,
// picks a full-screen display mode when asked, then creates the device on the given adapter. A
// null settings pointer fails before anything is logged; each later exit closes the log block
// opened below.
HRESULT CKVRRenderer::Initialize(HWND hwnd, uint32_t adapter, const RenderSettings* settings) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!settings) return E_FAIL;
    Begin(logger, "Initializing renderer...", LOG_NOTICE, true);
    // d3d must already exist here; without it nothing can be checked or created.
    if (!d3d) {
      KVR_REPORT(logger, LOG_FATAL, E_FAIL, "Direct3DCreate9() failed.");
      End(logger);
      return E_FAIL;
    }
    // Only 16 and 32 bits per pixel map to a known format; any other depth, such as 24, goes on as
    // DISPLAY_FORMAT_UNKNOWN.
    DisplayFormat format = settings->bitsPerPixel == 16   ? DISPLAY_FORMAT_16BPP
                           : settings->bitsPerPixel == 32 ? DISPLAY_FORMAT_32BPP
                                                          : DISPLAY_FORMAT_UNKNOWN;
    uint32_t samples = settings->multisampleCount;
    uint32_t quality = 0;
    HRESULT hr = S_OK;
    // The windowed and full-screen cases must both support the sample count. A count that fails
    // falls back to 1 for that case and every later one: 4 rejected windowed means only 1 is
    // checked full screen. If even 1 fails, hr stays failed and no device is created.
    for (bool checkWindowed : {true, false}) {
      hr = CheckDeviceSettings(0, format, checkWindowed, samples, &quality);
      if (FAILED(hr)) {
        hr = CheckDeviceSettings(0, format, checkWindowed, 1, &quality);
        if (FAILED(hr)) break;
        samples = 1;
      }
    }

    // In full-screen mode, the requested size is replaced by a listed mode of the same format that
    // fits inside it.
    const bool fullScreen = settings->fullScreen != 0;
    DisplayMode mode = {settings->width, settings->height, 0, format};
    if (SUCCEEDED(hr) && fullScreen) {
      DisplayMode pick = {0, 0, 0, format};
      IAdapterDisplayModes* modes = nullptr;
      hr = GetAdapterDisplayModes(0, &modes);
      if (SUCCEEDED(hr)) {
        uint32_t count = 0;
        hr = modes->GetCount(&count);
        for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
          DisplayMode candidate;
          hr = modes->GetMode(i, &candidate);
          if (FAILED(hr)) break;
          // A candidate replaces the pick only when it is no larger than the request, runs at 500
          // Hz or less, and is no smaller than the pick in width, height and refresh rate alike,
          // so the result depends on list order. Requesting 1280x1024 with modes 1024x768@60,
          // 1280x1024@60, 1280x1024@75 and 1600x1200@60 takes each of the first three in turn and
          // ends at 1280x1024@75; 1600x1200 is too wide. With no fit the pick stays 0x0 at 0 Hz.
          if (candidate.format == format && pick.width <= candidate.width && candidate.width <= settings->width &&
              pick.height <= candidate.height && candidate.height <= settings->height &&
              pick.refreshRate <= candidate.refreshRate && candidate.refreshRate <= 500) {
            pick = candidate;
          }
        }
        // Released whenever GetAdapterDisplayModes succeeded, whether or not reading a mode
        // failed.
        modes->Release();
      }
      mode = {pick.width, pick.height, pick.refreshRate, format};
    }

    // Skipped when any check above failed, which leaves hr as that failure. bufferCount 2 is the
    // front buffer plus one back buffer; vsync is off and quality is 0 here, and the device is
    // windowed exactly when not full screen.
    if (SUCCEEDED(hr)) hr = CreateDevice(hwnd, adapter, &mode, false, 2, samples, 0, !fullScreen);
    End(logger);
    if (FAILED(hr)) return hr;
    // Reached only when the device was created; the log block was already closed on both paths.
    Write(logger, Line::AddLine, debug_mode ? "Renderer initialized in debug mode." : "Renderer initialized.", true);
    return hr;
  });
}

HRESULT CKVRRenderer::Shutdown() {
  // Objects still held by other plugins or by nobody would keep the device through their
  // resources: they lose them first.
  const std::vector<CDeviceResourceHolder*> holders(deviceResourceHolders.begin(), deviceResourceHolders.end());
  // Iterates a copy because destroying a holder erases it from deviceResourceHolders, which would
  // break iteration over the live set.
  for (CDeviceResourceHolder* holder : holders) holder->ReleaseDeviceResources();
  return DestroyDevice();
}

// Registers each holder with its renderer so Shutdown and OnCreateDevice can reach it. The
// renderer must outlive the holder, since the destructor erases from the renderer's set.
CDeviceResourceHolder::CDeviceResourceHolder(CKVRRenderer* renderer) : renderer_(renderer) {
  renderer_->deviceResourceHolders.insert(this);
}

CDeviceResourceHolder::~CDeviceResourceHolder() { renderer_->deviceResourceHolders.erase(this); }

// Builds D3D9 present parameters for the given mode. The depth buffer is always a D24X8 auto
// depth-stencil, and the back buffer contents are discarded on each present.
void CKVRRenderer::FillPresentParameters(D3DPRESENT_PARAMETERS& parameters, const DisplayMode& mode,
                                         bool isWindowed, uint32_t samples, uint32_t backBufferCount, bool vsync,
                                         uint32_t quality) const {
  // Zeroed first, so any field not set below is 0.
  parameters = {};
  parameters.BackBufferWidth = mode.width;
  parameters.BackBufferHeight = mode.height;
  // Windowed devices take D3DFMT_UNKNOWN, the desktop's current format, as D3D9 allows. Full
  // screen maps 16 bpp to R5G6B5 and every other format, unknown included, to A8R8G8B8.
  parameters.BackBufferFormat = isWindowed                                ? D3DFMT_UNKNOWN
                                : mode.format == DISPLAY_FORMAT_16BPP ? D3DFMT_R5G6B5
                                                                          : D3DFMT_A8R8G8B8;
  parameters.BackBufferCount = backBufferCount;
  parameters.MultiSampleType = ToMultiSampleType(samples);
  parameters.MultiSampleQuality = quality;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = isWindowed ? TRUE : FALSE;
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = D3DFMT_D24X8;
  parameters.Flags = D3DPRESENTFLAG_DEVICECLIP;
  // D3D9 requires a refresh rate of 0 for windowed devices.
  parameters.FullScreen_RefreshRateInHz = isWindowed ? 0 : mode.refreshRate;
  // Vsync waits for the default interval; otherwise presents are immediate.
  parameters.PresentationInterval = vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// Rebuilds the parameters from the values CreateDevice stored. buffer_count includes the front
// buffer, so 2 gives BackBufferCount 1.
void CKVRRenderer::FillStoredPresentParameters(D3DPRESENT_PARAMETERS& parameters) const {
  FillPresentParameters(parameters, display_mode, windowed != 0, sample_count, buffer_count - 1, vertical_sync != 0,
                        multisample_quality);
}

// Reads the adapter's caps, logs the requested parameters, stores them in the members and creates
// the device through CreateDirect3DDevice. A null mode fails unlogged; a zero buffer count fails
// before anything is stored.
HRESULT CKVRRenderer::CreateDevice(HWND hwnd, uint32_t adapter, const DisplayMode* mode, bool vsync,
                                   uint32_t bufferCount, uint32_t samples, uint32_t quality, bool isWindowed) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!mode) return E_FAIL;
    if (!d3d) return NoDevice(__FILE__, __LINE__);
    // Front buffer plus at least zero back buffers: 0 would wrap to 0xFFFFFFFF back buffers.
    if (bufferCount == 0) {
      KVR_REPORT(logger, LOG_ERROR, E_FAIL, "buffer count 0 is not valid");
      return E_FAIL;
    }
    const D3DDEVTYPE type = GetDeviceType();
    // An unreadable caps record counts as a device without shader model 3.
    D3DCAPS9 caps = {};
    HRESULT hr = d3d->GetDeviceCaps(adapter, type, &caps);
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to get device caps (adapter %lu, device type %s)", U(adapter),
                 DeviceTypeName(type));
    }
    // Unless both the vertex and pixel shader versions reach major 3, both kinds of shadow map are
    // switched off and vertex processing later falls back to software. For example, a vertex
    // shader version of 2.0 gives major 2 and sets no_shader_model_3.
    if (FAILED(hr) || ShaderMajor(caps.VertexShaderVersion) < 3 || ShaderMajor(caps.PixelShaderVersion) < 3) {
      no_shader_model_3 = 1;
      enable_2D_shadow_maps = 0;
      enable_cube_shadow_maps = 0;
    } else {
      no_shader_model_3 = 0;
    }

    // Two nested log blocks: the inner one closes after the parameter lines, the outer one after
    // the creation attempt.
    Begin(logger, "Creating new device...", LOG_NOTICE, true);
    Begin(logger, "Parameters:", LOG_NOTICE, true);
    Write(logger, Line::AddLine, Format("Width: %lu", U(mode->width)), true);
    Write(logger, Line::AddLine, Format("Height: %lu", U(mode->height)), true);
    Write(logger, Line::AddLine, Format("Refresh rate: %lu Hz", U(mode->refreshRate)), true);
    Write(logger, Line::AddLine, Format("Format: %s", DisplayFormatName(mode->format)), true);
    Write(logger, Line::AddLine, Format("Vertical sync: %s", vsync ? "on" : "off"), true);
    Write(logger, Line::AddLine, Format("Buffer count: %lu", U(bufferCount)), true);
    Write(logger, Line::AddLine, Format("Sample count: %lu", U(samples)), true);
    Write(logger, Line::AddLine, Format("AA quality level: %lu", U(quality)), true);
    Write(logger, Line::AddLine, Format("mode: %s", ModeWord(isWindowed)), true);
    End(logger);

    // Stored before creation because FillStoredPresentParameters reads these members, not the
    // arguments; they stay stored even if creation fails.
    display_mode = *mode;
    buffer_count = bufferCount;
    multisample_quality = quality;
    vertical_sync = vsync ? 1 : 0;
    window = hwnd;
    sample_count = samples;
    windowed = isWindowed ? 1 : 0;

    D3DPRESENT_PARAMETERS parameters;
    FillStoredPresentParameters(parameters);
    UINT deviceAdapter = adapter;
    // Debug mode creates the device on the last adapter (adapter 1 of 2, say), while the caps
    // above came from the requested adapter.
    if (debug_mode) deviceAdapter = d3d->GetAdapterCount() - 1;
    hr = CreateDirect3DDevice(parameters, deviceAdapter, type);

    End(logger);
    if (SUCCEEDED(hr)) {
      Write(logger, Line::AddLine, "Device created successfuly.", true);
    } else {
      Write(logger, Line::Warning, "Device was not created properly.", true);
    }
    return hr;
  });
}

// Replaces any current device: the old one is destroyed first, and if that fails nothing else
// changes. If creation or OnCreateDevice fails, the device pointer ends null and any full-screen
// style change is undone, so the window looks as it did before the call.
HRESULT CKVRRenderer::CreateDirect3DDevice(D3DPRESENT_PARAMETERS& parameters, UINT adapter, D3DDEVTYPE type) {
  HRESULT hr = DestroyDevice();
  if (FAILED(hr)) return hr;

  bool styleChanged = false;
  LONG styleBefore = 0;
  if (parameters.Windowed) {
    Begin(logger, "Storing current window style", LOG_DETAIL, true);
    // Windowed creation only records the current style; a later full-screen creation keeps it as
    // the style to go back to.
    stored_window_style = GetWindowLongA(window, GWL_STYLE);
    Write(logger, Line::Info, Format("current style: %ld", static_cast<long>(stored_window_style)), true);
  } else {
    Begin(logger, "Storing old window style and setting new", LOG_DETAIL, true);
    // SetWindowLongA returns the previous style, kept so the change can be undone if creation
    // fails.
    styleBefore = SetWindowLongA(window, GWL_STYLE, WS_POPUP);
    styleChanged = true;
    // A window already in WS_POPUP keeps the windowed style stored earlier.
    if (styleBefore != WS_POPUP) stored_window_style = styleBefore;
    // SWP_FRAMECHANGED makes the new style take effect without moving, sizing or reordering the
    // window.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    Write(logger, Line::Info, Format("old style: %ld", static_cast<long>(stored_window_style)), true);
    Write(logger, Line::Info, Format("new style: %ld", static_cast<long>(WS_POPUP)), true);
  }
  End(logger);

  // Software vertex processing is used when CreateDevice found no shader model 3.
  const DWORD behaviour =
      no_shader_model_3 ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
  hr = d3d->CreateDevice(adapter, type, window, behaviour, &parameters, &device);
  if (SUCCEEDED(hr)) {
    hr = OnCreateDevice();
    if (FAILED(hr)) {
      // Nothing half-made stays behind: the renderer has no device after a failed creation.
      OnDestroyDevice();
      device->Release();
    }
  }
  // Nulled on every failure, so no pointer to a released or unmade device remains.
  if (FAILED(hr)) {
    device = nullptr;
    if (styleChanged) {
      SetWindowLongA(window, GWL_STYLE, styleBefore);
      SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    }
  }
  return hr;
}

// Releases the device-lifetime resources before the device itself. If OnDestroyDevice fails, the
// device is kept and the failure returned.
HRESULT CKVRRenderer::DestroyDevice() {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    HRESULT hr = OnDestroyDevice();
    if (SUCCEEDED(hr)) {
      if (device) device->Release();
      device = nullptr;
      return hr;
    }
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to destroy device.");
    return hr;
  });
}

// Ends the frame and starts the next: ends 2D mode and the scene, presents, begins a new scene,
// clears colour to clear_color and depth to 1.0, then fetches the back buffer again. Between calls
// the device is therefore inside a begun, cleared scene.
HRESULT CKVRRenderer::Present() {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    HRESULT hr = End2DMode();
    if (FAILED(hr)) return hr;
    hr = device->EndScene();
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to end scene");
      return hr;
    }
    const HRESULT presented = device->Present(nullptr, nullptr, nullptr, nullptr);
    // A lost device returns before BeginScene, since no scene can be begun on it; listeners learn
    // of it through status 0.
    if (presented == D3DERR_DEVICELOST) {
      RaiseDeviceLost();
      return D3DERR_DEVICELOST;
    }
    // Reported, but the next scene is still begun so that drawing stays inside a scene.
    if (FAILED(presented)) KVR_REPORT(logger, LOG_ERROR, presented, "failure to present");
    hr = device->BeginScene();
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to begin scene");
      return hr;
    }
    hr = device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear_color, 1.0f, 0);
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to clear buffers");
      return hr;
    }
    // The swap chain's back buffer, not render target 0, which may be a texture target.
    if (back_buffer_color) back_buffer_color->Release();
    back_buffer_color = nullptr;
    hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer_color);
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to get render target");
      return hr;
    }
    // A present failure other than device lost outranks the later successes, so the caller still
    // sees it.
    return FAILED(presented) ? presented : hr;
  });
}

// The event is made here, raised, then released; the Release drops the reference this function
// took with new.
void CKVRRenderer::RaiseRenderStatus(uint8_t status) {
  CRenderStatusEvent* event = new CRenderStatusEvent(status);
  event->Raise();
  event->Release();
}

void CKVRRenderer::RaiseDeviceLost() {
  // Status 0 means the device was lost.
  RaiseRenderStatus(0);
  Write(logger, Line::Info, "Device lost.", true);
}
