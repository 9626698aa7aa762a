// The adapter: made-up mode lists around the desktop mode, the format and multisample tables,
// caps of a shader model 3.0 part, and CreateDevice's validation of the present parameters.
#include "direct3d9.h"

#include <SDL.h>
#include <kvr_win32_host.h>

#include <algorithm>
#include <cstring>

#include "device.h"
#include "formats.h"
#include "layer_state.h"

namespace kvr_d3d9 {

namespace {

// Only these two formats have display modes: Modes returns an empty list for any other, and
// CheckDeviceFormat accepts them, plus X1R5G5B5, as the adapter format.
bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5; }

// ValidatePresentParameters accepts these back-buffer formats in both modes. Full screen narrows
// the set through CheckDeviceType, which has no pairing for X1R5G5B5, so an X1R5G5B5 full-screen
// back buffer is rejected there.
bool IsBackBufferFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5;
}

// The display format a back-buffer format runs on in full screen.
D3DFORMAT DisplayFormatOf(D3DFORMAT backBuffer) {
  // Both 32-bit formats run on X8R8G8B8; the 16-bit ones map to themselves, e.g. R5G6B5 stays
  // R5G6B5.
  return backBuffer == D3DFMT_A8R8G8B8 || backBuffer == D3DFMT_X8R8G8B8 ? D3DFMT_X8R8G8B8 : backBuffer;
}

// A fixed non-null handle that GetAdapterMonitor returns for adapter 0; nothing in this file
// dereferences it.
HMONITOR const kMonitor = reinterpret_cast<HMONITOR>(uintptr_t{0x4d4f4e31});

}  // namespace

CDirect3D9::CDirect3D9() = default;

// Only IUnknown and IDirect3D9 are answered, both with this same object and an added reference the
// caller must release; any other iid clears *out.
HRESULT CDirect3D9::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDirect3D9) {
    AddRef();
    *out = this;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CDirect3D9::AddRef() { return ++m_refs; }

// The count is read into a local before the object may delete itself, so the return value never
// touches freed memory; m_refs starts at one, so the creator's single Release destroys it.
ULONG CDirect3D9::Release() {
  const ULONG refs = --m_refs;
  if (refs == 0) delete this;
  return refs;
}

UINT CDirect3D9::GetAdapterCount() { return 1; }

// The flags argument is ignored; zeroing the struct first leaves every field not copied below,
// such as the vendor and device ids, at zero.
HRESULT CDirect3D9::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
  if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
  std::memset(id, 0, sizeof *id);
  std::strcpy(id->Driver, "kvr_d3d9");
  std::strcpy(id->Description, "KivarEngine Direct3D 9 on OpenGL 3.3");
  std::strcpy(id->DeviceName, "\\\\.\\DISPLAY1");
  return D3D_OK;
}

// Starts from 1024x768 at 60 Hz in X8R8G8B8. An override replaces the whole mode; otherwise SDL's
// desktop size and rate are used when video is initialised and both sides are positive, and a
// non-positive rate falls back to 60. SDL never changes the format.
D3DDISPLAYMODE CDirect3D9::DesktopMode() {
  D3DDISPLAYMODE mode{1024, 768, 60, D3DFMT_X8R8G8B8};
  if (DesktopModeOverride(&mode)) return mode;
  SDL_DisplayMode desktop;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    mode.Width = (UINT)desktop.w;
    mode.Height = (UINT)desktop.h;
    mode.RefreshRate = desktop.refresh_rate > 0 ? (UINT)desktop.refresh_rate : 60;
  }
  return mode;
}

// An override list is returned as given, even for a non-display format and without the sort or
// de-duplication below; otherwise the list is three fixed sizes at 60 Hz plus the desktop mode.
std::vector<D3DDISPLAYMODE> CDirect3D9::Modes(D3DFORMAT format) {
  const D3DDISPLAYMODE* modes;
  UINT count;
  if (ModeOverride(format, &modes, &count)) return std::vector<D3DDISPLAYMODE>(modes, modes + count);
  std::vector<D3DDISPLAYMODE> list;
  if (!IsDisplayFormat(format)) return list;
  const D3DDISPLAYMODE desktop = DesktopMode();
  static const UINT kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
  for (const auto& wh : kSizes) list.push_back({wh[0], wh[1], 60, format});
  list.push_back({desktop.Width, desktop.Height, desktop.RefreshRate, format});
  // Sorted by width, then height, then rate, so equal modes end up adjacent for std::unique below.
  std::sort(list.begin(), list.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    return a.Width != b.Width ? a.Width < b.Width : a.Height != b.Height ? a.Height < b.Height : a.RefreshRate < b.RefreshRate;
  });
  // Drops exact repeats only: a 1024x768 60 Hz desktop leaves three modes, while a 1024x768 75 Hz
  // desktop stays as a fourth beside the 60 Hz entry.
  list.erase(std::unique(list.begin(), list.end(),
                         [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                           return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate;
                         }),
             list.end());
  return list;
}

// Each call rebuilds the list, so this count and the indices EnumAdapterModes accepts agree only
// while the desktop mode and any override stay the same between calls.
UINT CDirect3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  Trace(false, "GetAdapterModeCount", adapter, format);
  if (adapter != 0) return 0;
  return (UINT)Modes(format).size();
}

HRESULT CDirect3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  Trace(false, "EnumAdapterModes", adapter, format, mode);
  if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
  const std::vector<D3DDISPLAYMODE> modes = Modes(format);
  // A format with no modes gives NOTAVAILABLE before the index is checked, so even index 0 of such
  // a format does not report INVALIDCALL.
  if (modes.empty()) return D3DERR_NOTAVAILABLE;
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *out = modes[mode];
  return D3D_OK;
}

HRESULT CDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  Trace(false, "GetAdapterDisplayMode", adapter);
  HRESULT hr;
  // A result taken from TakeInjectedResult is returned before any argument is checked, even for
  // adapter 1 or a null out.
  if (TakeInjectedResult("GetAdapterDisplayMode", &hr)) return hr;
  if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
  *out = DesktopMode();
  return D3D_OK;
}

// Windowed, the display format must equal the desktop's, and the back buffer may be UNKNOWN, the
// same format, or A8R8G8B8 over X8R8G8B8. Full screen allows only R5G6B5 on R5G6B5 and either
// 32-bit format on X8R8G8B8.
HRESULT CDirect3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) {
  Trace(false, "CheckDeviceType", adapter, type, displayFormat, backBufferFormat, windowed);
  HRESULT hr;
  if (TakeInjectedResult("CheckDeviceType", &hr)) return hr;
  if (adapter != 0 || displayFormat == D3DFMT_UNKNOWN) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    const D3DFORMAT desktop = DesktopMode().Format;
    if (displayFormat != desktop) return D3DERR_NOTAVAILABLE;
    if (backBufferFormat == D3DFMT_UNKNOWN || backBufferFormat == displayFormat ||
        (displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8))
      return D3D_OK;
    return D3DERR_NOTAVAILABLE;
  }
  if (displayFormat == D3DFMT_R5G6B5 && backBufferFormat == D3DFMT_R5G6B5) return D3D_OK;
  if (displayFormat == D3DFMT_X8R8G8B8 &&
      (backBufferFormat == D3DFMT_X8R8G8B8 || backBufferFormat == D3DFMT_A8R8G8B8))
    return D3D_OK;
  return D3DERR_NOTAVAILABLE;
}

// FormatOverride runs after the argument checks but before the device-type and adapter-format
// checks, so it can answer for any type or adapter format.
HRESULT CDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  Trace(false, "CheckDeviceFormat", adapter, type, adapterFormat, usage, resourceType, checkFormat);
  HRESULT hr;
  if (TakeInjectedResult("CheckDeviceFormat", &hr)) return hr;
  if (adapter != 0 || adapterFormat == D3DFMT_UNKNOWN || checkFormat == D3DFMT_UNKNOWN) return D3DERR_INVALIDCALL;
  if (FormatOverride(usage, resourceType, checkFormat, &hr)) return hr;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(adapterFormat) && adapterFormat != D3DFMT_X1R5G5B5) return D3DERR_NOTAVAILABLE;
  const FormatInfo* info = FindFormat(checkFormat);
  // Usage bits other than these two are ignored. Asking for both at once matches neither branch
  // below and is not zero, so it fails.
  const DWORD kind = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
  switch (resourceType) {
    // Buffers pass for every format, even one missing from the table.
    case D3DRTYPE_VERTEXBUFFER:
    case D3DRTYPE_INDEXBUFFER:
      return D3D_OK;
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:
    case D3DRTYPE_SURFACE:
      if (!info) return D3DERR_NOTAVAILABLE;
      // Depth formats are offered for textures and plain surfaces but never for cube textures.
      if (kind == D3DUSAGE_DEPTHSTENCIL) return info->kind == kDepth && resourceType != D3DRTYPE_CUBETEXTURE ? D3D_OK : D3DERR_NOTAVAILABLE;
      if (kind == D3DUSAGE_RENDERTARGET) return info->renderTarget ? D3D_OK : D3DERR_NOTAVAILABLE;
      if (kind != 0) return D3DERR_NOTAVAILABLE;
      return info->texture ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
      return D3DERR_NOTAVAILABLE;
  }
}

// The windowed flag does not affect the answer. Values above 16 samples are INVALIDCALL, while 3
// and 5 through 16 are NOTAVAILABLE.
HRESULT CDirect3D9::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels) {
  Trace(false, "CheckDeviceMultiSampleType", adapter, type, surfaceFormat, windowed, samples);
  HRESULT hr;
  if (TakeInjectedResult("CheckDeviceMultiSampleType", &hr)) return hr;
  if (adapter != 0 || samples > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
  const FormatInfo* info = FindFormat(surfaceFormat);
  if (!info || (!info->renderTarget && info->kind != kDepth)) return D3DERR_NOTAVAILABLE;
  const bool ok = samples == D3DMULTISAMPLE_NONE || samples == D3DMULTISAMPLE_NONMASKABLE ||
                  ((samples == D3DMULTISAMPLE_2_SAMPLES || samples == D3DMULTISAMPLE_4_SAMPLES) &&
                   samples <= MaxMultiSample());
  if (!ok) return D3DERR_NOTAVAILABLE;
  // One quality level is always reported, so ValidatePresentParameters accepts only quality 0 with
  // multisampling.
  if (qualityLevels) *qualityLevels = 1;
  return D3D_OK;
}

// Device type and adapter format are ignored, so any render-target format matches any depth
// format.
HRESULT CDirect3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT renderTargetFormat,
                                           D3DFORMAT depthStencilFormat) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  const FormatInfo* rt = FindFormat(renderTargetFormat);
  return rt && rt->renderTarget && IsDepthFormat(depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// After the memset, every cap not set below is zero. maxTextureSize bounds both the edge length
// and the aspect ratio.
void CDirect3D9::BuiltInCaps(D3DCAPS9* caps, UINT maxTextureSize) {
  std::memset(caps, 0, sizeof *caps);
  caps->DeviceType = D3DDEVTYPE_HAL;
  caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_SCISSORTEST |
                     D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
  caps->ZCmpCaps = caps->AlphaCmpCaps = 0xFF;
  caps->SrcBlendCaps = caps->DestBlendCaps = 0x3FFF;
  caps->TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  caps->TextureFilterCaps = caps->CubeTextureFilterCaps =
      D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
      D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR |
      D3DPTFILTERCAPS_MAGFANISOTROPIC;
  caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
  caps->MaxTextureWidth = caps->MaxTextureHeight = maxTextureSize;
  caps->MaxTextureRepeat = 8192;
  caps->MaxTextureAspectRatio = maxTextureSize;
  caps->MaxAnisotropy = 16;
  caps->MaxVertexW = 1e10f;
  caps->GuardBandLeft = caps->GuardBandTop = -32768.f;
  caps->GuardBandRight = caps->GuardBandBottom = 32768.f;
  caps->TextureOpCaps = 0x03FFFFFF;
  caps->MaxTextureBlendStages = 8;
  caps->MaxSimultaneousTextures = 8;
  caps->MaxPointSize = 256.f;
  caps->MaxPrimitiveCount = 0xFFFFF;
  caps->MaxVertexIndex = 0xFFFFFF;
  caps->MaxStreams = 16;
  caps->MaxStreamStride = 255;
  caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
  caps->MaxVertexShaderConst = 256;
  caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
  caps->PixelShader1xMaxValue = 65504.f;
  caps->NumberOfAdaptersInGroup = 1;
  caps->NumSimultaneousRTs = 1;
  caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                                D3DPTFILTERCAPS_MAGFLINEAR;
  // In field order, these are the caps flags, dynamic flow-control depth, temp count and static
  // flow-control depth; the pixel set adds the instruction-slot count.
  caps->VS20Caps = {1, 24, 32, 4};
  caps->PS20Caps = {1, 24, 32, 4, 512};
  caps->MaxVShaderInstructionsExecuted = caps->MaxPShaderInstructionsExecuted = 65535;
  caps->MaxVertexShader30InstructionSlots = caps->MaxPixelShader30InstructionSlots = 32768;
}

HRESULT CDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  Trace(false, "GetDeviceCaps", adapter, type);
  HRESULT hr;
  if (TakeInjectedResult("GetDeviceCaps", &hr)) return hr;
  if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
  // The caps are always built from kMaxTextureSize. The requested device type then replaces the
  // HAL default, and EditCaps runs last, so its edits win over both.
  BuiltInCaps(caps, kMaxTextureSize);
  caps->DeviceType = type;
  EditCaps(caps);
  return D3D_OK;
}

HMONITOR CDirect3D9::GetAdapterMonitor(UINT adapter) { return adapter == 0 ? kMonitor : nullptr; }

// Completes pp in place as well as checking it. A windowed UNKNOWN format takes the desktop's; a
// zero width or height takes the window's. Only the zero side is filled, e.g. width 0 and height
// 600 on an 800x500 window gives 800x600.
HRESULT CDirect3D9::ValidatePresentParameters(D3DPRESENT_PARAMETERS* pp, HWND window) {
  if (!pp) return D3DERR_INVALIDCALL;
  if (pp->BackBufferCount > 3) return D3DERR_INVALIDCALL;
  if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  // Multisampling is allowed only with DISCARD.
  if (pp->MultiSampleType != D3DMULTISAMPLE_NONE && pp->SwapEffect != D3DSWAPEFFECT_DISCARD) return D3DERR_INVALIDCALL;
  if (pp->EnableAutoDepthStencil && !IsDepthFormat(pp->AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
  if (pp->Windowed) {
    if (pp->FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = DesktopMode().Format;
    if (!IsBackBufferFormat(pp->BackBufferFormat)) return D3DERR_INVALIDCALL;
    if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
      int w = 0, h = 0;
      if (SDL_Window* sdl = KvrGetSDLWindow(window)) SDL_GetWindowSize(sdl, &w, &h);
      // This also fails when the window has no SDL window, since the size then stays 0.
      if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
      if (pp->BackBufferWidth == 0) pp->BackBufferWidth = (UINT)w;
      if (pp->BackBufferHeight == 0) pp->BackBufferHeight = (UINT)h;
    }
  } else {
    // Full screen needs the exact size among the display format's modes, and a refresh rate of 0
    // matches any rate. With the default list, 800x600 passes at 0 or 60 Hz but not at 75 Hz.
    if (!IsBackBufferFormat(pp->BackBufferFormat) ||
        CheckDeviceType(0, D3DDEVTYPE_HAL, DisplayFormatOf(pp->BackBufferFormat), pp->BackBufferFormat, FALSE) != D3D_OK)
      return D3DERR_INVALIDCALL;
    bool found = false;
    for (const D3DDISPLAYMODE& m : Modes(DisplayFormatOf(pp->BackBufferFormat)))
      if (m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight &&
          (pp->FullScreen_RefreshRateInHz == 0 || pp->FullScreen_RefreshRateInHz == m.RefreshRate))
        found = true;
    if (!found) return D3DERR_INVALIDCALL;
  }
  // This runs after the size is filled from the window, so an oversized window fails here too.
  if (pp->BackBufferWidth > kMaxTextureSize || pp->BackBufferHeight > kMaxTextureSize) return D3DERR_INVALIDCALL;
  if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) {
    DWORD levels = 0;
    if (CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, pp->BackBufferFormat, pp->Windowed, pp->MultiSampleType,
                                   &levels) != D3D_OK ||
        pp->MultiSampleQuality >= levels)
      return D3DERR_INVALIDCALL;
  } else if (pp->MultiSampleQuality != 0) {
    return D3DERR_INVALIDCALL;
  }
  // A count of 0 is stored back as 1, so later code sees at least one back buffer.
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
  return D3D_OK;
}

// The trace runs only when pp is given. *device is nulled before the injected-result check, so
// every failure, injected or not, leaves it null.
HRESULT CDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** device) {
  if (pp)
    Trace(false, "CreateDevice", adapter, type, focusWindow, behaviorFlags, pp->BackBufferWidth, pp->BackBufferHeight,
          pp->BackBufferFormat, pp->BackBufferCount, pp->MultiSampleType, pp->MultiSampleQuality, pp->SwapEffect,
          pp->hDeviceWindow, pp->Windowed, pp->EnableAutoDepthStencil, pp->AutoDepthStencilFormat, pp->Flags,
          pp->FullScreen_RefreshRateInHz, pp->PresentationInterval);
  if (device) *device = nullptr;
  HRESULT hr;
  if (TakeInjectedResult("CreateDevice", &hr)) return hr;
  if (adapter != 0 || !pp || !device) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
  // Exactly one of the three vertex-processing flags must be set; none, or e.g. hardware together
  // with mixed, fails.
  const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                            D3DCREATE_MIXED_VERTEXPROCESSING);
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  // The device window falls back to the focus window, and the chosen window is the one
  // ValidatePresentParameters measures.
  HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : focusWindow;
  if (!window) return D3DERR_INVALIDCALL;
  hr = ValidatePresentParameters(pp, window);
  if (FAILED(hr)) return hr;
  D3DDEVICE_CREATION_PARAMETERS creation{adapter, type, focusWindow, behaviorFlags};
  return CDevice::Create(this, creation, window, *pp, device);
}

}  // namespace kvr_d3d9

// A factory from Factory takes over entirely, even the SDK version check. Otherwise an injected
// result or another version gives null, and the injected HRESULT itself is dropped.
extern "C" IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  using namespace kvr_d3d9;
  void* context;
  if (KvrDirect3DFactory factory = Factory(&context)) return factory(sdkVersion, context);
  HRESULT hr;
  if (TakeInjectedResult("Direct3DCreate9", &hr) || sdkVersion != D3D_SDK_VERSION) return nullptr;
  return new CDirect3D9();
}
