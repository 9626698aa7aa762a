// Lost device and mode changes: the "Fps Timer" device test that resets a resettable device,
// the common reset with its fall-back to the previous parameters and window-style switch, and
// the four mode-change operations. The stored settings keep the requested values even when the
// old parameters had to be resumed.
#include "CKVRRenderer.h"
#include "display_format.h"
#include "renderer_log.h"

using renderer_log::Begin;
using renderer_log::End;
using renderer_log::Format;
using renderer_log::Line;
using renderer_log::Write;

namespace {

// Widens a 32-bit value to unsigned long for the %lu conversions of the log lines.
unsigned long U(uint32_t value) { return static_cast<unsigned long>(value); }

// SetWindowPos flags that only make Windows apply a changed window style to the frame, keeping
// position, size and Z order.
constexpr UINT kReframe = SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;

}  // namespace

// Handles the "Fps Timer" event. A device that is fine or still lost is left alone, since it
// cannot be reset until TestCooperativeLevel reports D3DERR_DEVICENOTRESET. Once it does, the
// device is reset with the parameters its swap chain already has, and RaiseRenderStatus(1) follows
// only a successful reset. Any other code is reported and nothing more happens.
void CKVRRenderer::TestStatus(IEvent*) {
  // The core may raise "Fps Timer" before Initialize, after a failed creation or after Shutdown.
  if (!device) return;
  HRESULT hr = device->TestCooperativeLevel();
  if (hr == D3D_OK || hr == D3DERR_DEVICELOST) return;
  if (hr != D3DERR_DEVICENOTRESET) {
    KVR_REPORT(logger, LOG_ERROR, hr, "TestStatus failed.");
    return;
  }
  IDirect3DSwapChain9* swapChain = nullptr;
  // The swap chain's own parameters are reused so that the reset restores the current mode rather
  // than the stored settings.
  hr = device->GetSwapChain(0, &swapChain);
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to get swap chain 0");
    Write(logger, Line::Error, "TestStatus failed.", true);
    return;
  }
  D3DPRESENT_PARAMETERS parameters = {};
  hr = swapChain->GetPresentParameters(&parameters);
  swapChain->Release();
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to get present parmeters for swap chain 0");
    Write(logger, Line::Error, "TestStatus failed.", true);
    return;
  }
  hr = ResetDevice(&parameters);
  if (FAILED(hr)) {
    Write(logger, Line::Error, "TestStatus failed.", true);
    return;
  }
  RaiseRenderStatus(1);
  Write(logger, Line::Info, "TestStatus succeeded, rendering can be resumed.", true);
}

// Calls OnLostDevice and reads the current parameters. It then tries Reset with the new parameters
// and, if that fails, with the old ones, calling OnResetDevice after either reset. The result is
// S_OK, or the first Reset's failure code when the old mode was resumed. It is the failing code
// when OnLostDevice, the fallback Reset or OnResetDevice fails; OnResetDevice is not called when
// both resets fail.
HRESULT CKVRRenderer::ResetDevice(D3DPRESENT_PARAMETERS* parameters) {
  if (!device) return NoDevice(__FILE__, __LINE__);
  HRESULT hr = OnLostDevice();
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to reset device due to errors in OnLostDevice()");
    return hr;
  }
  IDirect3DSwapChain9* swapChain = nullptr;
  hr = device->GetSwapChain(0, &swapChain);
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to get swap chain 0");
    Write(logger, Line::Error, "failure to reset device", true);
    return hr;
  }
  D3DPRESENT_PARAMETERS old = {};
  hr = swapChain->GetPresentParameters(&old);
  swapChain->Release();
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to get present parmeters for swap chain 0");
    Write(logger, Line::Error, "failure to reset device", true);
    return hr;
  }

  HRESULT result = S_OK;
  const HRESULT first = device->Reset(parameters);
  if (SUCCEEDED(first)) {
    // The style changes only when the windowed flag flips, and stored_window_style then holds the
    // other mode's style. Leaving windowed mode with style S sets WS_POPUP and stores S; going
    // back sets S and stores WS_POPUP.
    if ((parameters->Windowed != 0) != (old.Windowed != 0)) {
      const LONG replaced = SetWindowLongA(window, GWL_STYLE, parameters->Windowed ? stored_window_style : WS_POPUP);
      stored_window_style = replaced;
      // Only the return to windowed mode is reframed, so the restored style takes effect on the
      // window frame.
      if (parameters->Windowed) SetWindowPos(window, nullptr, 0, 0, 0, 0, kReframe);
    }
  } else {
    // The window style is not touched on this path, since the old parameters keep the mode the
    // window already has.
    const HRESULT second = device->Reset(&old);
    if (FAILED(second)) {
      KVR_REPORT(logger, LOG_ERROR, second, "failure to reset device");
      return second;
    }
    KVR_REPORT(logger, LOG_MINOR, first, "failure to set new mode, old mode resumed");
    if (old.Windowed) SetWindowPos(window, nullptr, 0, 0, 0, 0, kReframe);
    // The first failure code is kept so that callers see the requested settings were not applied,
    // even though the device works again.
    result = first;
  }

  hr = OnResetDevice();
  if (FAILED(hr)) {
    Write(logger, Line::Warning, "device was not reseted properly due to errors in OnResetDevice().", true);
    return hr;
  }
  return result;
}

// Logs the old and new values, stores the mode and vsync, then resets from the stored settings.
// The stored values stay even when ResetDevice falls back to the old mode. A windowed window is
// resized to the requested size whatever the result.
HRESULT CKVRRenderer::SetDisplayMode(const DisplayMode* mode, bool vsync) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!mode) return E_FAIL;
    if (!device) return NoDevice(__FILE__, __LINE__);
    auto modeLines = [this](const DisplayMode& shown, bool shownVsync) {
      Write(logger, Line::AddLine, Format("Width: %lu", U(shown.width)), true);
      Write(logger, Line::AddLine, Format("Height: %lu", U(shown.height)), true);
      Write(logger, Line::AddLine, Format("Refresh rate: %lu Hz", U(shown.refreshRate)), true);
      Write(logger, Line::AddLine, Format("Format: %s", DisplayFormatName(shown.format)), true);
      Write(logger, Line::AddLine, Format("Vertical sync: %s", shownVsync ? "on" : "off"), true);
    };
    Begin(logger, "Try set new mode...", LOG_NOTICE, true);
    Begin(logger, "Old parameters:", LOG_NOTICE, true);
    modeLines(display_mode, vertical_sync != 0);
    End(logger);
    Begin(logger, "New parameters:", LOG_NOTICE, true);
    modeLines(*mode, vsync);
    End(logger);
    display_mode = *mode;
    vertical_sync = vsync ? 1 : 0;
    D3DPRESENT_PARAMETERS parameters;
    FillStoredPresentParameters(parameters);
    HRESULT hr = ResetDevice(&parameters);
    // Closes the "Try set new mode..." group opened by the first Begin; the inner groups were
    // already closed after their lines.
    End(logger);
    if (FAILED(hr)) {
      Write(logger, Line::Warning,
            "New mode was not set properly due to errors in ResetDevice(&D3DPresentParameters).", true);
    } else {
      Write(logger, Line::AddLine, "New mode set successfully.", true);
    }
    if (windowed) {
      SetWindowPos(window, nullptr, 0, 0, static_cast<int>(mode->width), static_cast<int>(mode->height),
                   SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE);
    }
    return hr;
  });
}

HRESULT CKVRRenderer::SetBackBufferCount(uint32_t count) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    // The count includes the front buffer: 0 would wrap to 0xFFFFFFFF back buffers.
    if (count == 0) {
      KVR_REPORT(logger, LOG_ERROR, E_FAIL, "buffer count 0 is not valid");
      return E_FAIL;
    }
    Begin(logger, "Try set new buffer count...", LOG_NOTICE, true);
    Write(logger, Line::AddLine, Format("Old buffer cout: %lu", U(buffer_count)), true);
    Write(logger, Line::AddLine, Format("New buffer cout: %lu", U(count)), true);
    // Stored before the reset, so the new count is kept even when the old parameters are resumed.
    buffer_count = count;
    D3DPRESENT_PARAMETERS parameters;
    FillStoredPresentParameters(parameters);
    HRESULT hr = ResetDevice(&parameters);
    End(logger);
    if (FAILED(hr)) {
      Write(logger, Line::Warning,
            "New buffer was not set properly due to errors in ResetDevice(&D3DPresentParameters).", true);
    } else {
      Write(logger, Line::AddLine, "New buffer count set successfully.", true);
    }
    return hr;
  });
}

// Samples and quality are not checked here. An unsupported pair is only caught by the reset, which
// then resumes the old mode while the stored values keep the new ones.
HRESULT CKVRRenderer::SetMultisampling(uint32_t samples, uint32_t quality) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    Begin(logger, "Try set new MSAA settings...", LOG_NOTICE, true);
    Begin(logger, "Old settings:", LOG_NOTICE, true);
    Write(logger, Line::AddLine, Format("Sample count: %lu", U(sample_count)), true);
    Write(logger, Line::AddLine, Format("AA quality level: %lu", U(multisample_quality)), true);
    End(logger);
    Begin(logger, "New settings:", LOG_NOTICE, true);
    Write(logger, Line::AddLine, Format("Sample count: %lu", U(samples)), true);
    Write(logger, Line::AddLine, Format("AA quality level: %lu", U(quality)), true);
    End(logger);
    sample_count = samples;
    multisample_quality = quality;
    D3DPRESENT_PARAMETERS parameters;
    FillStoredPresentParameters(parameters);
    HRESULT hr = ResetDevice(&parameters);
    End(logger);
    if (FAILED(hr)) {
      Write(logger, Line::Warning,
            "New MSAA settings was not set properly due to errors in ResetDevice(&D3DPresentParameters).", true);
    } else {
      Write(logger, Line::AddLine, "New MSAA settings set successfully.", true);
    }
    return hr;
  });
}

HRESULT CKVRRenderer::SetFullscreen(bool fullScreen) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    const char* word = ModeWord(!fullScreen);
    Begin(logger, Format("Try switch to %s mode...", word), LOG_NOTICE, true);
    // windowed is stored as 0 or 1 and is read by FillStoredPresentParameters when it builds the
    // new parameters.
    windowed = fullScreen ? 0 : 1;
    D3DPRESENT_PARAMETERS parameters;
    FillStoredPresentParameters(parameters);
    HRESULT hr = ResetDevice(&parameters);
    End(logger);
    if (FAILED(hr)) {
      Write(logger, Line::Warning,
            Format("%s mode was not set properly due to errors in ResetDevice(&D3DPresentParameters).", word), true);
    } else {
      Write(logger, Line::AddLine, Format("%s mode set successfully.", word), true);
    }
    return hr;
  });
}
