// A Direct3D object for tests of the renderer that need no device: configurable mode lists,
// check results and caps, and a record of the calls with their arguments. CreateDevice records
// the present parameters and fails with `createResult`.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <d3d9.h>

// Tests configure the public fields before handing the object to the renderer, then inspect calls,
// created and behaviours.
class FakeDirect3D : public IDirect3D9 {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDirect3D9)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  // refs starts at 1 for the test's own reference.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  UINT GetAdapterCount() override { return adapterCount; }
  // Adapter identification always fails with D3DERR_INVALIDCALL.
  HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) override { return D3DERR_INVALIDCALL; }
  UINT GetAdapterModeCount(UINT, D3DFORMAT format) override {
    auto found = modes.find(format);
    // A format with no listed modes reports zero modes.
    return found == modes.end() ? 0 : static_cast<UINT>(found->second.size());
  }
  HRESULT EnumAdapterModes(UINT, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
    // The default failing format matches no format a caller requests, so enumeration succeeds
    // unless a test sets it.
    if (format == failEnumFormat) return D3DERR_INVALIDCALL;
    *out = modes[format].at(mode);
    return S_OK;
  }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    // The default ~0u matches no adapter index; every other adapter reports 1024x768 at 60 Hz in
    // X8R8G8B8.
    if (adapter == failDisplayModeAdapter) return D3DERR_INVALIDCALL;
    *out = {1024, 768, 60, D3DFMT_X8R8G8B8};
    return S_OK;
  }
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                          BOOL windowed) override {
    // The arguments are recorded as numbers, so expectations must spell enum values numerically.
    calls.push_back("CheckDeviceType(" + std::to_string(adapter) + ", " + std::to_string(type) + ", " +
                    std::to_string(display) + ", " + std::to_string(backBuffer) + ", " + std::to_string(windowed) + ")");
    return deviceTypeResult;
  }
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE,
                            D3DFORMAT format) override {
    calls.push_back("CheckDeviceFormat(" + std::to_string(adapterFormat) + ", " + std::to_string(usage) + ", " +
                    std::to_string(format) + ")");
    // Results are keyed by the pair of adapter format and resource format, and any pair not listed
    // succeeds.
    auto found = formatResults.find({adapterFormat, format});
    return found == formatResults.end() ? S_OK : found->second;
  }
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT format, BOOL windowed, D3DMULTISAMPLE_TYPE samples,
                                     DWORD* quality) override {
    calls.push_back("CheckDeviceMultiSampleType(" + std::to_string(format) + ", " + std::to_string(windowed) + ", " +
                    std::to_string(samples) + ")");
    // quality is written only when the caller asks for it; with the default maxSamples of 4, a
    // request for 8 samples is not available.
    if (quality) *quality = 1;
    return samples > maxSamples ? D3DERR_NOTAVAILABLE : S_OK;
  }
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return S_OK; }
  HRESULT GetDeviceCaps(UINT, D3DDEVTYPE type, D3DCAPS9* caps) override {
    // capsResult lets a test make GetDeviceCaps fail.
    if (FAILED(capsResult)) return capsResult;
    *caps = {};
    // The caps are zeroed apart from the device type passed in and shader model 3.0 for both
    // stages.
    caps->DeviceType = type;
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    return S_OK;
  }
  HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
  HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD behaviour, D3DPRESENT_PARAMETERS* parameters,
                       IDirect3DDevice9** device) override {
    // The present parameters and behaviour flags are copied before failing, so tests can check
    // what the renderer asked for.
    created.push_back(*parameters);
    behaviours.push_back(behaviour);
    *device = nullptr;
    // The device is always null; the default createResult makes every creation fail unless a test
    // changes it.
    return createResult;
  }

  ULONG refs = 1;
  UINT adapterCount = 1;
  UINT failDisplayModeAdapter = ~0u;
  D3DFORMAT failEnumFormat = D3DFMT_FORCE_DWORD;
  std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
  HRESULT deviceTypeResult = S_OK;
  std::map<std::pair<D3DFORMAT, D3DFORMAT>, HRESULT> formatResults;
  DWORD maxSamples = 4;
  HRESULT capsResult = S_OK;
  HRESULT createResult = D3DERR_NOTAVAILABLE;
  std::vector<std::string> calls;
  std::vector<D3DPRESENT_PARAMETERS> created;
  std::vector<DWORD> behaviours;
};
