// IDirect3D9: one adapter whose modes, caps and format answers are this layer's own (SDL's
// offscreen and virtual-display mode lists are useless, so the list is made up around the desktop).
#pragma once

#include <d3d9.h>

#include <atomic>
#include <vector>

namespace kvr_d3d9 {

class CDirect3D9 final : public IDirect3D9 {
 public:
  CDirect3D9();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HMONITOR GetAdapterMonitor(UINT adapter) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

  // For the device: the mode list of a display format, the desktop mode and the built-in caps.
  std::vector<D3DDISPLAYMODE> Modes(D3DFORMAT format);
  D3DDISPLAYMODE DesktopMode();
  // Validates and completes present parameters as CreateDevice and Reset do.
  HRESULT ValidatePresentParameters(D3DPRESENT_PARAMETERS* pp, HWND window);
  static void BuiltInCaps(D3DCAPS9* caps, UINT maxTextureSize);

 private:
  ~CDirect3D9() = default;
  std::atomic<ULONG> m_refs{1};
};

// The largest texture or target edge this layer accepts (the GL limit may lower it per device).
inline constexpr UINT kMaxTextureSize = 16384;

}  // namespace kvr_d3d9
