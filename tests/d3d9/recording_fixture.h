// A device on the recording backend: no window, no GL; validation, state and CPU-side resources
// behave as on the GL device.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>
#include <kvr_d3d9_host.h>
#include <kvr_win32_host.h>

// A device on the recording backend with software vertex processing and an 800x600 windowed back
// buffer; no SDL window is opened.
class RecordingDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    KvrD3D9ResetTestHooks();
    // The hooks are reset and the backend is chosen before Direct3DCreate9, so the device is built
    // on the recording backend.
    KvrD3D9SetBackend(KVR_D3D9_BACKEND_RECORDING);
    m_hwnd = KvrCreateWindowHandle(nullptr, WS_OVERLAPPEDWINDOW);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    m_pp = WindowedParameters();
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &m_pp, &m_device),
              D3D_OK);
  }
  void TearDown() override {
    if (m_device) {
      EXPECT_EQ(m_device->Release(), 0u) << "a test leaked a device reference";
    }
    if (m_d3d) m_d3d->Release();
    KvrDestroyWindowHandle(m_hwnd);
    KvrD3D9ResetTestHooks();
    // After every release and the hook reset, the live device and resource counters must both be
    // zero, so a leak anywhere in the test fails here.
    KvrD3D9Counters counters;
    KvrD3D9GetCounters(&counters);
    EXPECT_EQ(counters.devices, 0u);
    EXPECT_EQ(counters.resources, 0u);
  }
  // Returns a fresh copy on each call, so a test can change fields without touching m_pp.
  D3DPRESENT_PARAMETERS WindowedParameters() const {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = m_hwnd;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24X8;
    pp.Flags = D3DPRESENTFLAG_DEVICECLIP;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
  }

  HWND m_hwnd = nullptr;
  IDirect3D9* m_d3d = nullptr;
  IDirect3DDevice9* m_device = nullptr;
  D3DPRESENT_PARAMETERS m_pp{};
};
