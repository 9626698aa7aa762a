// The renderer's main object without a device: exports, interfaces, the core and logger it is
// given, adapter lists and device checks with their messages, and the start-up mode pick, on a
// Direct3D object of the test.
#include <gtest/gtest.h>

#include <CEvent.h>
#include <CEventSystem.h>
#include <kvr_d3d9_host.h>

#include "capture_logger.h"
#include "fake_direct3d.h"
#include "renderer_exports.h"

namespace {

// Factory hook that hands the renderer the test's FakeDirect3D; the AddRef gives the caller its
// own reference, as a returned COM pointer carries.
IDirect3D9* FakeFactory(UINT, void* context) {
  auto* fake = static_cast<FakeDirect3D*>(context);
  fake->AddRef();
  return fake;
}

// Each test gets a fresh renderer created after the factory hook is installed, with the capture
// logger already set. TearDown expects the fixture's reference to be the last one, so a test that
// releases the renderer itself must set `renderer` to null, as the Fps Timer test does.
class RendererObject : public ::testing::Test {
 protected:
  void SetUp() override {
    KvrD3D9SetFactory(&FakeFactory, &fake);
    renderer = CreateRenderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->SetLogger(&logger), S_OK);
  }
  void TearDown() override {
    if (renderer) {
      EXPECT_EQ(renderer->Release(), 0u);
    }
    KvrD3D9ResetTestHooks();
  }
  // Counts level-3 entries whose begin line carries exactly this message.
  int Entries(const std::string& message) const { return logger.Count("begin 3 " + message); }

  FakeDirect3D fake;
  CaptureLogger logger;
  IRenderer* renderer = nullptr;
};

TEST_F(RendererObject, ExportsAndInterfaces) {
  PluginInfo info = {};
  // An arbitrary id set beforehand shows that PluginInfomation fills the other fields but leaves
  // the id as the caller set it.
  info.id = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
  const GUID before = info.id;
  EXPECT_EQ(PluginInfomation(&info), &info);
  EXPECT_EQ(info.kind, PLUGIN_KIND_RENDERER);
  EXPECT_STREQ(info.name, "RenderSystemPlugin");
  EXPECT_STREQ(info.vendor, "Tallowmere");
  EXPECT_STREQ(info.version, "0.3");
  EXPECT_STREQ(info.description, "KVR Renderer");
  EXPECT_TRUE(IsEqualGUID(info.id, before));
  EXPECT_EQ(PluginPostInit(), S_OK);

  // A second CreateRenderer gives a distinct object; AddRef returning 2 proves it started with
  // exactly one reference.
  IRenderer* second = CreateRenderer();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, renderer);
  EXPECT_EQ(second->AddRef(), 2u);
  EXPECT_EQ(second->Release(), 1u);
  EXPECT_EQ(second->Release(), 0u);

  // Every one of the four interfaces resolves to the renderer pointer itself and adds a reference,
  // which the Release takes back so TearDown still sees the count reach zero.
  for (const IID* iid : {&IID_IUnknown, &IID_ICommonPlugin, &IID_ICoreRenderer, &IID_IRenderer}) {
    void* out = nullptr;
    EXPECT_EQ(renderer->QueryInterface(*iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(renderer));
    renderer->Release();
  }
  // The out pointer is preset to a non-null value so the test proves a failed query writes null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(renderer->QueryInterface(IID_IEvent, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  IEventSystem* a = nullptr;
  IEventSystem* b = nullptr;
  renderer->GetEventSystem(&a);
  renderer->GetEventSystem(&b);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, nullptr);
  EXPECT_TRUE(logger.lines.empty());
}

// A null logger and a null core are rejected with E_FAIL; an object that is not a core gives
// E_NOINTERFACE.
TEST_F(RendererObject, CoreAndLoggerAreCheckedAndReplaced) {
  EXPECT_EQ(renderer->SetLogger(nullptr), E_FAIL);
  EXPECT_EQ(renderer->SetCore(nullptr), E_FAIL);
  EXPECT_EQ(renderer->SetCore(&logger), E_NOINTERFACE);  // not a core: nothing kept
  EXPECT_EQ(logger.count, 2u);                            // the renderer holds one reference
  CaptureLogger next;
  EXPECT_EQ(renderer->SetLogger(&next), S_OK);
  // Replacing the logger releases the previous one, taking its count from 2 back to 1.
  EXPECT_EQ(logger.count, 1u);
  // Without a device Present fails and reports only to the new logger.
  EXPECT_EQ(renderer->Present(), E_FAIL);
  EXPECT_EQ(next.Count("begin 3 no device"), 1);
  EXPECT_TRUE(logger.lines.empty());
  // The original logger goes back in because `next` is a local, destroyed when the test body ends
  // but before TearDown releases the renderer.
  EXPECT_EQ(renderer->SetLogger(&logger), S_OK);
}

// Materials are plain values and need no device; meshes and vector images have buffers.
TEST_F(RendererObject, MaterialsWithoutADeviceButNoBuffers) {
  IRenderer::IStandardMaterial* material = nullptr;
  ASSERT_EQ(renderer->CreateStandardMaterial(&material), S_OK);
  IRenderer::IMaterialTexture* slot = nullptr;
  ASSERT_EQ(renderer->CreateMaterialTexture(&slot), S_OK);
  EXPECT_EQ(material->SetNormalTexture(slot), S_OK);
  // The material holds a reference to the texture slot, so the test's release leaves 1.
  EXPECT_EQ(slot->Release(), 1u);
  EXPECT_EQ(material->Release(), 0u);

  const float position[3] = {0, 0, 0};
  const uint32_t indices[3] = {0, 0, 0};
  const uint32_t* streams[3] = {indices, indices, indices};
  // The out pointers are preset to 1 to show that a failure writes null. Meshes and vector images
  // need device buffers, so each call fails with one "no device" entry, two in all.
  IRenderer::IMesh* mesh = reinterpret_cast<IRenderer::IMesh*>(1);
  EXPECT_EQ(renderer->CreateMeshPure(streams, nullptr, 3, position, 0, &mesh), E_FAIL);
  EXPECT_EQ(mesh, nullptr);
  IRenderer::IVectorImage* image = reinterpret_cast<IRenderer::IVectorImage*>(1);
  EXPECT_EQ(renderer->CreateVectorImage(0, nullptr, &image), E_FAIL);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(Entries("no device"), 2);
}

// Traced through the table, format 1 is passed as 23 for both display and back buffer in either
// mode. Format 2 is passed as 22 for both in a window, but as 22 and 21 in fullscreen. The
// messages below name 22 X8R8G8B8, 21 A8R8G8B8 and 23 R5G6B5. A sample count of 1 is requested as
// 0, and other counts pass through unchanged.
TEST_F(RendererObject, CheckDeviceSettingsFormatsAndSampleCounts) {
  struct Case {
    DisplayFormat format;
    bool windowed;
    uint32_t samples;
    std::string deviceType;
    std::string multisample;
  } cases[] = {
      {1, true, 1, "CheckDeviceType(0, 1, 23, 23, 1)", "CheckDeviceMultiSampleType(23, 1, 0)"},
      {2, false, 0, "CheckDeviceType(0, 1, 22, 21, 0)", "CheckDeviceMultiSampleType(21, 0, 0)"},
      {2, true, 4, "CheckDeviceType(0, 1, 22, 22, 1)", "CheckDeviceMultiSampleType(22, 1, 4)"},
      {1, false, 2, "CheckDeviceType(0, 1, 23, 23, 0)", "CheckDeviceMultiSampleType(23, 0, 2)"},
  };
  for (const Case& c : cases) {
    fake.calls.clear();
    uint32_t quality = 0;
    EXPECT_EQ(renderer->CheckDeviceSettings(0, c.format, c.windowed, c.samples, &quality), S_OK);
    // Each successful check makes exactly four Direct3D calls; only the first two are compared.
    ASSERT_EQ(fake.calls.size(), 4u);
    EXPECT_EQ(fake.calls[0], c.deviceType);
    EXPECT_EQ(fake.calls[1], c.multisample);
    EXPECT_EQ(quality, 1u);
  }
  EXPECT_TRUE(logger.lines.empty());

  // With at most 2 samples, a 4-sample request fails with a level-2 entry whose text is matched
  // character for character.
  fake.maxSamples = 2;
  EXPECT_EQ(renderer->CheckDeviceSettings(0, 2, true, 4, nullptr), E_FAIL);
  EXPECT_EQ(logger.lines[0],
            "begin 2 multisamping technique with 4 samples is not supported for device type D3DDEVTYPE_HAL on adapter "
            "0 for back buffer format X8R8G8B8, windowed mode)");
  logger.lines.clear();
  // A failing device type check in fullscreen with format 2 names display format X8R8G8B8 and back
  // buffer A8R8G8B8, as a full five-line entry.
  fake.deviceTypeResult = D3DERR_NOTAVAILABLE;
  EXPECT_EQ(renderer->CheckDeviceSettings(0, 2, false, 1, nullptr), E_FAIL);
  EXPECT_EQ(logger.lines[0],
            "begin 2 device type D3DDEVTYPE_HAL cannot be used on adapter 0 for display format X8R8G8B8, back buffer "
            "format A8R8G8B8, fullscreen mode");
  EXPECT_EQ(logger.lines.size(), 5u);
  logger.lines.clear();
  fake.deviceTypeResult = S_OK;
  // With the device type accepted again, only the D24S8 depth check under R5G6B5 fails, which is
  // enough to reject format 1 in a window.
  fake.formatResults[{D3DFMT_R5G6B5, D3DFMT_D24S8}] = D3DERR_NOTAVAILABLE;
  EXPECT_EQ(renderer->CheckDeviceSettings(0, 1, true, 1, nullptr), E_FAIL);
  EXPECT_EQ(logger.lines[0],
            "begin 2 depth buffer format D3DFMT_D24S8 is not supported for device type D3DDEVTYPE_HAL on adapter 0 "
            "for display format R5G6B5, windowed mode)");
}

// Each query checks the texture format under display format 23 first and 22 second, so
// calls.back() is the 22 check and calls[2] starts the second query.
TEST_F(RendererObject, TextureFormatsNeedBothDisplayFormats) {
  EXPECT_EQ(renderer->IsTextureFormatSupported(0, 1), S_OK);
  EXPECT_EQ(fake.calls.back(), "CheckDeviceFormat(22, 0, 28)");  // A8 under X8R8G8B8
  // Rejecting DXT1 under R5G6B5 alone makes format 7 report S_FALSE.
  fake.formatResults[{D3DFMT_R5G6B5, D3DFMT_DXT1}] = D3DERR_NOTAVAILABLE;
  EXPECT_EQ(renderer->IsTextureFormatSupported(0, 7), S_FALSE);
  fake.formatResults[{D3DFMT_X8R8G8B8, D3DFMT_V8U8}] = D3DERR_INVALIDCALL;
  // A result other than not-available is passed back as is.
  EXPECT_EQ(renderer->IsTextureFormatSupported(0, 3), D3DERR_INVALIDCALL);
  fake.calls.clear();
  renderer->IsTextureFormatSupported(0, 13);
  renderer->IsTextureFormatSupported(0, 0);
  // Formats 13 and 0 both reach Direct3D as format 0.
  EXPECT_EQ(fake.calls[0], "CheckDeviceFormat(23, 0, 0)");
  EXPECT_EQ(fake.calls[2], "CheckDeviceFormat(23, 0, 0)");

  // The versions are preset to 9 so the test shows each one is written. On a caps failure the
  // error is returned, the first version is cleared and one entry names the adapter and device
  // type.
  uint8_t versions[4] = {9, 9, 9, 9};
  EXPECT_EQ(renderer->GetShaderVersions(0, versions), S_OK);
  EXPECT_EQ(versions[0], 3);
  EXPECT_EQ(versions[1], 0);
  EXPECT_EQ(versions[2], 3);
  fake.capsResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(renderer->GetShaderVersions(0, versions), D3DERR_INVALIDCALL);
  EXPECT_EQ(versions[0], 0);
  EXPECT_EQ(Entries("failure to get device caps (adapter 0, device type D3DDEVTYPE_HAL)"), 1);

  const char* first = nullptr;
  const char* second = nullptr;
  renderer->GetImageFileExtensions(&first);
  renderer->GetImageFileExtensions(&second);
  EXPECT_STREQ(first, "bmp dds dib hdr jpg pfm png ppm tga");
  // The same string pointer comes back on every call.
  EXPECT_EQ(first, second);
}

// Four modes across three formats make a list of four. It is not sorted by size: index 2 is the
// 1024 A8R8G8B8 mode, although two 800 modes exist.
TEST_F(RendererObject, ModeListsInFormatOrderAndRangeErrors) {
  fake.modes[D3DFMT_X8R8G8B8] = {{800, 600, 60, D3DFMT_X8R8G8B8}};
  fake.modes[D3DFMT_A2R10G10B10] = {{640, 480, 60, D3DFMT_A2R10G10B10}, {800, 600, 60, D3DFMT_A2R10G10B10}};
  fake.modes[D3DFMT_A8R8G8B8] = {{1024, 768, 60, D3DFMT_A8R8G8B8}};
  ICoreRenderer::IAdapterDisplayModes* modes = nullptr;
  ASSERT_EQ(renderer->GetAdapterDisplayModes(0, &modes), S_OK);
  uint32_t count = 0;
  modes->GetCount(&count);
  ASSERT_EQ(count, 4u);
  DisplayMode mode;
  modes->GetMode(0, &mode);
  EXPECT_EQ(mode.width, 640u);
  EXPECT_EQ(mode.format, 2u);
  modes->GetMode(2, &mode);
  EXPECT_EQ(mode.width, 1024u);
  EXPECT_EQ(mode.format, 0u);  // modes listed under A8R8G8B8 have no display format
  // An index equal to the count fails, leaves the output untouched and produces one "unknown
  // exception" entry, the text the guard uses for exceptions other than bad_alloc.
  DisplayMode untouched = {7, 7, 7, 7};
  EXPECT_EQ(modes->GetMode(count, &untouched), E_FAIL);
  EXPECT_EQ(untouched.width, 7u);
  EXPECT_EQ(Entries("unknown exception"), 1);
  EXPECT_EQ(modes->Release(), 0u);

  // A failing enumeration of one format fails the whole list and nulls the out pointer. It logs
  // the specific entry and one more "unknown exception", bringing that count to 2.
  fake.failEnumFormat = D3DFMT_A8R8G8B8;
  EXPECT_EQ(renderer->GetAdapterDisplayModes(0, &modes), E_FAIL);
  EXPECT_EQ(modes, nullptr);
  EXPECT_EQ(Entries("failure to query mode 0 for adapter 0 and format D3DFMT_A8R8G8B8"), 1);
  EXPECT_EQ(Entries("unknown exception"), 2);

  fake.adapterCount = 2;
  ICoreRenderer::IAdaptersInfo* adapters = nullptr;
  ASSERT_EQ(renderer->GetAdaptersInfo(&adapters), S_OK);
  AdapterInfo info;
  adapters->GetCount(&count);
  EXPECT_EQ(count, 2u);
  adapters->GetInfo(1, &info);
  EXPECT_EQ(info.width, 1024u);
  EXPECT_EQ(info.format, 2u);
  void* same = nullptr;
  // Querying its own interface returns the same object plus a reference, so two Releases are
  // needed; the second reaches 0.
  adapters->QueryInterface(IID_ICoreRenderer_IAdaptersInfo, &same);
  EXPECT_EQ(same, static_cast<void*>(adapters));
  adapters->Release();
  EXPECT_EQ(adapters->Release(), 0u);
  // A display mode failure on adapter 1 fails the whole adapter list.
  fake.failDisplayModeAdapter = 1;
  EXPECT_EQ(renderer->GetAdaptersInfo(&adapters), E_FAIL);
  EXPECT_EQ(Entries("failure to get display mode for adapter 1"), 1);
}

// Fullscreen 800x600 among three 800x600 modes picks 75 Hz, not 60 or 600. The fake's device
// creation fails, so Initialize returns D3DERR_NOTAVAILABLE after logging the parameters.
TEST_F(RendererObject, InitializePicksTheFullScreenModeAndLogsTheParameters) {
  fake.modes[D3DFMT_X8R8G8B8] = {{640, 480, 60, D3DFMT_X8R8G8B8},
                                 {800, 600, 60, D3DFMT_X8R8G8B8},
                                 {800, 600, 75, D3DFMT_X8R8G8B8},
                                 {800, 600, 600, D3DFMT_X8R8G8B8},
                                 {1024, 768, 60, D3DFMT_X8R8G8B8}};
  const RenderSettings settings = {800, 600, 32, 0, 1, 1};
  EXPECT_EQ(renderer->Initialize(nullptr, 0, &settings), D3DERR_NOTAVAILABLE);
  ASSERT_EQ(fake.created.size(), 1u);
  const D3DPRESENT_PARAMETERS& p = fake.created[0];
  EXPECT_EQ(p.BackBufferWidth, 800u);
  EXPECT_EQ(p.FullScreen_RefreshRateInHz, 75u);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24X8);
  EXPECT_FALSE(p.Windowed);
  EXPECT_EQ(fake.behaviours[0], static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));

  const std::vector<std::string> expected = {
      "begin 1 Initializing renderer...", "begin 1 Creating new device...", "begin 1 Parameters:",
      "line Width: 800", "line Height: 600", "line Refresh rate: 75 Hz", "line Format: 32bpp",
      "line Vertical sync: off", "line Buffer count: 2", "line Sample count: 1", "line AA quality level: 0",
      "line mode: fullscreen", "end"};
  // Find searches from the given position, so the expected lines must appear in this order with
  // other lines allowed between them. The warning must follow the last of them, and no success
  // line may appear.
  int at = 0;
  for (const std::string& line : expected) {
    at = logger.Find(line, at);
    ASSERT_GE(at, 0) << line;
  }
  EXPECT_GE(logger.Find("warning Device was not created properly.", at), 0);
  EXPECT_EQ(logger.Find("line Renderer initialized."), -1);

  // Order matters: a later mode with a lower refresh rate does not replace the pick.
  fake.modes[D3DFMT_X8R8G8B8] = {{640, 480, 85, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
  renderer->Initialize(nullptr, 0, &settings);
  EXPECT_EQ(fake.created.back().BackBufferWidth, 640u);
  EXPECT_EQ(fake.created.back().FullScreen_RefreshRateInHz, 85u);

  // 24 bits: no display format, so no mode is found and the device gets a zero-sized mode.
  const RenderSettings odd = {800, 600, 24, 0, 1, 1};
  renderer->Initialize(nullptr, 0, &odd);
  EXPECT_EQ(fake.created.back().BackBufferWidth, 0u);

  // Unsupported samples in a window fall back to one sample.
  const RenderSettings windowed = {800, 600, 32, 0, 0, 8};
  renderer->Initialize(nullptr, 0, &windowed);
  EXPECT_EQ(fake.created.back().MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_TRUE(fake.created.back().Windowed);
  // A windowed device leaves the back buffer format to Direct3D as D3DFMT_UNKNOWN.
  EXPECT_EQ(fake.created.back().BackBufferFormat, D3DFMT_UNKNOWN);
  EXPECT_EQ(renderer->Initialize(nullptr, 0, nullptr), E_FAIL);
}

// When the caps query fails, the device is created with software vertex processing and one caps
// entry is logged.
TEST_F(RendererObject, CapsWithoutShaderModel3GiveSoftwareVertexProcessing) {
  fake.capsResult = D3DERR_INVALIDCALL;
  const RenderSettings settings = {640, 480, 32, 0, 0, 1};
  renderer->Initialize(nullptr, 0, &settings);
  ASSERT_EQ(fake.behaviours.size(), 1u);
  EXPECT_EQ(fake.behaviours[0], static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
  EXPECT_EQ(Entries("failure to get device caps (adapter 0, device type D3DDEVTYPE_HAL)"), 1);
}

// Counter for the test's own subscriber, reset before the first dispatch.
int g_timers = 0;
void CountTimer(IEvent*) { ++g_timers; }

TEST_F(RendererObject, FpsTimerAfterTheLastReleaseReachesNoRenderer) {
  IEventSystem* events = nullptr;
  renderer->GetEventSystem(&events);
  // A subscriber of the test's beside the renderer's shows that each dispatch ran the list.
  auto* system = static_cast<CEventSystem*>(events);
  system->Subscribe("Fps Timer", CreateDelegate(&CountTimer));
  g_timers = 0;
  // The same event is dispatched twice and released by the test at the end.
  CEvent* timer = new CEvent("Fps Timer");
  EXPECT_EQ(events->Dispatch(timer), S_OK);  // no device: the renderer does nothing
  EXPECT_EQ(g_timers, 1);
  EXPECT_EQ(renderer->Release(), 0u);
  // Set to null so TearDown skips a second release.
  renderer = nullptr;
  const size_t lines = logger.lines.size();
  // The renderer left the list with its last reference: the timer runs the rest of the list and
  // reaches no renderer (a dead one would be read here, which the sanitizer build reports).
  EXPECT_EQ(events->Dispatch(timer), S_OK);
  EXPECT_EQ(g_timers, 2);
  EXPECT_EQ(logger.lines.size(), lines);
  // Removes the test's subscriber again, named by a delegate built from the same function.
  CStaticDelegate1<void, IEvent*> probe(&CountTimer);
  system->Unsubscribe("Fps Timer", &probe);
  timer->Release();
}

}  // namespace
