// The adapter's answers: made-up mode lists, the format, multisample and device-type tables,
// caps, their test overrides, and CreateDevice's checks of the present parameters.
#include <vector>

#include "recording_fixture.h"

namespace {

// Each test starts from cleared hooks on the recording backend and gets its own IDirect3D9 object,
// released in TearDown.
class Adapter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hooks are cleared before the backend is chosen and the object created, so nothing an earlier
    // test set through the KvrD3D9 hooks reaches Direct3DCreate9.
    KvrD3D9ResetTestHooks();
    KvrD3D9SetBackend(KVR_D3D9_BACKEND_RECORDING);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
  }
  void TearDown() override {
    d3d->Release();
    // Hooks are cleared again after the release, so what a test changed through the KvrD3D9 hooks
    // does not carry into the next test.
    KvrD3D9ResetTestHooks();
  }
  IDirect3D9* d3d = nullptr;
};

TEST_F(Adapter, ModeListsHoldTheSmallModesAndTheDesktop) {
  // This desktop mode is what GetAdapterDisplayMode reports below, and its 1280x1024 size must
  // also appear in each mode list.
  const D3DDISPLAYMODE desktop{1280, 1024, 75, D3DFMT_X8R8G8B8};
  KvrD3D9SetDesktopMode(&desktop);
  EXPECT_GE(d3d->GetAdapterCount(), 1u);
  EXPECT_NE(d3d->GetAdapterMonitor(0), nullptr);
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    // Modes are read by index from 0 to count - 1, and every index in that range must succeed.
    const UINT count = d3d->GetAdapterModeCount(0, format);
    std::vector<D3DDISPLAYMODE> modes(count);
    for (UINT i = 0; i < count; ++i) ASSERT_EQ(d3d->EnumAdapterModes(0, format, i, &modes[i]), D3D_OK);
    auto has = [&](UINT w, UINT h) {
      for (const D3DDISPLAYMODE& m : modes)
        if (m.Width == w && m.Height == h && m.Format == format) return true;
      return false;
    };
    // Each of the four sizes must appear for the format being enumerated; the list may hold other
    // entries too.
    EXPECT_TRUE(has(640, 480) && has(800, 600) && has(1024, 768) && has(1280, 1024)) << format;
    D3DDISPLAYMODE mode;
    // An index equal to the count is one past the end and is refused.
    EXPECT_EQ(d3d->EnumAdapterModes(0, format, count, &mode), D3DERR_INVALIDCALL);
  }
  // Formats with an alpha channel or 10-bit colour have no display modes.
  for (D3DFORMAT format : {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10})
    EXPECT_EQ(d3d->GetAdapterModeCount(0, format), 0u) << format;
  D3DDISPLAYMODE current;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &current), D3D_OK);
  EXPECT_EQ(current.Width, 1280u);
  EXPECT_EQ(current.Format, D3DFMT_X8R8G8B8);
  const D3DDISPLAYMODE only{320, 240, 60, D3DFMT_R5G6B5};
  // Replacing the list for one format leaves exactly one mode, so the small modes and the desktop
  // are no longer counted for R5G6B5.
  KvrD3D9SetAdapterModes(D3DFMT_R5G6B5, &only, 1);
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 1u);
}

// CheckDeviceType takes the adapter, device type, display format, back buffer format and the
// windowed flag, in that order.
TEST_F(Adapter, DeviceTypeFormatAndMultisampleTables) {
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
  // An A8R8G8B8 back buffer is accepted over an X8R8G8B8 display in a window, but an X8R8G8B8 back
  // buffer over an R5G6B5 display is not.
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
  // An unknown display format is a caller error, not an unsupported combination.
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_UNKNOWN, D3DFMT_X8R8G8B8, TRUE), D3DERR_INVALIDCALL);

  // Every one of these may be a plain texture on an X8R8G8B8 display, from 8-bit alpha through DXT
  // to 128-bit float.
  const D3DFORMAT textures[] = {D3DFMT_A8, D3DFMT_L8, D3DFMT_V8U8, D3DFMT_Q8W8V8U8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,
                                D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_DXT1,
                                D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_R16F, D3DFMT_R32F, D3DFMT_A8L8, D3DFMT_A32B32G32R32F};
  for (D3DFORMAT f : textures)
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f), D3D_OK) << f;
  // P8 is reported as not available, while UNKNOWN on the next call is an invalid call.
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE, D3DFMT_P8), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE, D3DFMT_UNKNOWN), D3DERR_INVALIDCALL);
  // As render-target textures, 16-bit, one-channel float and 32-bit colour pass, but A8 does not.
  for (D3DFORMAT f : {D3DFMT_X1R5G5B5, D3DFMT_R32F, D3DFMT_A8R8G8B8})
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8),
            D3DERR_NOTAVAILABLE);
  // Depth formats pass with DEPTHSTENCIL usage both as surfaces and as textures.
  for (D3DRESOURCETYPE t : {D3DRTYPE_SURFACE, D3DRTYPE_TEXTURE})
    for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16})
      EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, t, f), D3D_OK);
  // An override replaces the table's answer for one usage, resource type and format: R32F passed
  // as a render target above and now reports not available.
  KvrD3D9OverrideFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F),
            D3DERR_NOTAVAILABLE);

  DWORD quality = 0;
  // With no multisampling, one quality level is reported.
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &quality), D3D_OK);
  EXPECT_EQ(quality, 1u);
  // A null quality pointer is accepted; the D24S8 depth format passes for 2 and 4 samples.
  for (D3DMULTISAMPLE_TYPE ms : {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES})
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24S8, TRUE, ms, nullptr), D3D_OK);
  // Eight samples is not in the table, and CreateDevice and Reset refuse it too.
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_8_SAMPLES, &quality),
            D3DERR_NOTAVAILABLE);
}

TEST_F(Adapter, CapsReportShaderModel3AndTakeEdits) {
  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 3u);
  EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 3u);
  // MaxPrimitiveCount and MaxVertexIndex start at fixed values; the edit below lowers the second.
  EXPECT_EQ(caps.MaxPrimitiveCount, 0xFFFFFu);
  EXPECT_EQ(caps.MaxVertexIndex, 0xFFFFFFu);
  // The edit is applied to the caps every later GetDeviceCaps returns, whatever the device type:
  // here it shows on a REF query.
  KvrD3D9SetCapsEdit([](D3DCAPS9* c) { c->MaxVertexIndex = 0xFFFF; });
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
  EXPECT_EQ(caps.MaxVertexIndex, 0xFFFFu);
  // An injected result answers the next call of that name once and is then used up, as the
  // following call shows.
  KvrD3D9InjectResult("GetDeviceCaps", D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);  // one shot
}

TEST_F(Adapter, FactoryAndCreationFailures) {
  // The pointer is never dereferenced; it only shows that Direct3DCreate9 returns whatever the
  // factory gives.
  static IDirect3D9* const fake = reinterpret_cast<IDirect3D9*>(0x1234);
  KvrD3D9SetFactory([](UINT, void*) { return fake; }, nullptr);
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), fake);
  // A null factory puts back the normal creation path.
  KvrD3D9SetFactory(nullptr, nullptr);
  // An SDK version of 31 is refused with a null object.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  // Injection by name also reaches the creation entry point; the failure shows as a null object
  // because Direct3DCreate9 returns no HRESULT.
  KvrD3D9InjectResult("Direct3DCreate9", E_FAIL);
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
}

// The recording-device fixture supplies m_d3d, m_hwnd, m_device, m_pp and WindowedParameters().
class Creation : public RecordingDevice {};

// Present parameters are checked as Direct3D 9 checks them; nothing absurd is allocated.
TEST_F(Creation, PresentParametersAreValidated) {
  // Each case edits one copy of the windowed parameters and names the HRESULT CreateDevice must
  // give.
  struct Case {
    const char* name;
    void (*edit)(D3DPRESENT_PARAMETERS*);
    HRESULT expected;
  } cases[] = {
      {"four back buffers", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferCount = 4; }, D3DERR_INVALIDCALL},
      {"eight samples", [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = D3DMULTISAMPLE_8_SAMPLES; }, D3DERR_INVALIDCALL},
      {"windowed refresh", [](D3DPRESENT_PARAMETERS* p) { p->FullScreen_RefreshRateInHz = 60; }, D3DERR_INVALIDCALL},
      {"oversized", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferWidth = 100000; }, D3DERR_INVALIDCALL},
      {"full screen zero mode",
       [](D3DPRESENT_PARAMETERS* p) {
         // Full screen with a zero width and height is refused.
         p->Windowed = FALSE;
         p->BackBufferWidth = p->BackBufferHeight = 0;
         p->BackBufferFormat = D3DFMT_X8R8G8B8;
       },
       D3DERR_INVALIDCALL},
      {"full screen mode not listed",
       [](D3DPRESENT_PARAMETERS* p) {
         p->Windowed = FALSE;
         // A width of 801 matches no listed mode, so full screen is refused.
         p->BackBufferWidth = 801;
         p->BackBufferFormat = D3DFMT_X8R8G8B8;
       },
       D3DERR_INVALIDCALL},
      {"full screen 800x600 R5G6B5",
       [](D3DPRESENT_PARAMETERS* p) {
         // Only the window flag and format change, so this passes because the size taken from
         // WindowedParameters() is a listed R5G6B5 mode.
         p->Windowed = FALSE;
         p->BackBufferFormat = D3DFMT_R5G6B5;
       },
       D3D_OK},
      {"four samples", [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; }, D3D_OK},
  };
  // A fresh parameter set per case keeps one case's edit out of the next.
  for (const Case& c : cases) {
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    c.edit(&pp);
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), c.expected)
        << c.name;
    // Only cases that succeed leave a device to release.
    if (device) device->Release();
  }
  D3DPRESENT_PARAMETERS pp = WindowedParameters();
  IDirect3DDevice9* device = nullptr;
  // Behaviour flags without a vertex-processing flag are refused.
  EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hwnd, 0, &pp, &device), D3DERR_INVALIDCALL);  // no vertex processing
  KvrD3D9InjectResult("CreateDevice", D3DERR_NOTAVAILABLE);
  EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3DERR_NOTAVAILABLE);
  // The output stays null after the injected failure.
  EXPECT_EQ(device, nullptr);
}

TEST_F(Creation, CallsAreTracedWithTheirArguments) {
  // Clearing first leaves only the two calls below in the log.
  KvrD3D9ClearCallLog();
  m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
  m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8);
  const std::string log = KvrD3D9GetCallLog();
  // Arguments are written in decimal with enums as their numeric values, so D3DRS_ZENABLE and TRUE
  // appear as 7 and 1; each entry ends with a newline.
  EXPECT_NE(log.find("SetRenderState(7, 1)\n"), std::string::npos) << log;
  // IDirect3D9 methods go into the same log as device methods.
  EXPECT_NE(log.find("CheckDeviceFormat(0, 1, 22, 0, 3, 28)\n"), std::string::npos) << log;
}

// The silent backend's devices work as the recording backend's, but build no trace unless asked.
TEST_F(Creation, SilentBackendTracesOnlyWhenTheLogIsEnabled) {
  // The fixture's m_device was made on the recording backend before this switch.
  KvrD3D9SetBackend(KVR_D3D9_BACKEND_SILENT);
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS pp = WindowedParameters();
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
  // Devices from the silent backend are still reported as recording devices by this hook.
  EXPECT_TRUE(KvrD3D9IsRecordingDevice(device));
  KvrD3D9ClearCallLog();
  EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, TRUE), D3D_OK);
  m_device->SetRenderState(D3DRS_ZENABLE, FALSE);  // a recording device made before: silent too
  // With the log off, calls on either device leave it empty.
  EXPECT_STREQ(KvrD3D9GetCallLog(), "");
  // Once the log is enabled, the silent device traces exactly as the recording one does.
  KvrD3D9EnableCallLog(TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  EXPECT_STREQ(KvrD3D9GetCallLog(), "SetRenderState(7, 1)\n");
  device->Release();
}

}  // namespace
