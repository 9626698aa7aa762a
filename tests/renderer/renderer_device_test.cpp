// The renderer on the real device through the real core, offscreen: start-up with its log lines,
// frames read back, the fixed effects and the 3D variant cache, device loss and recovery with
// the "Render status" events, and mode changes with their window styles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <CEvent.h>
#include <ICoreRenderer.h>
#include <IEngine.h>
#include <IRenderStatusEvent.h>
#include <IRenderer.h>
#include <d3dx9.h>
#include <kvr_d3d9_host.h>
#include <kvr_win32_host.h>

#include "capture_logger.h"
#include "effect3D_desc.h"
#include "renderer_test_hooks.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

std::vector<std::string> g_debug;

// A text that is only "\n" is dropped, so each entry is one message line.
void CaptureDebug(const char* text, void*) {
  if (std::string(text) != "\n") g_debug.push_back(text);
}

// Records "Render status" as the core's dispatcher would deliver it.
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
    // Only render status events are recorded; others, such as the Fps Timer event, pass without
    // effect here.
    if (SUCCEEDED(event->QueryInterface(IID_IRenderStatusEvent, reinterpret_cast<void**>(&status)))) {
      // 0xFF is what stays recorded if GetStatus writes nothing.
      uint8_t value = 0xFF;
      status->GetStatus(&value);
      statuses.push_back(value);
      status->Release();
    }
    return S_OK;
  }
  std::vector<int> statuses;
};

class RendererDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    g_debug.clear();
    // The sink is set before Initialize so that the start-up lines are captured.
    KvrSetDebugOutputSink(&CaptureDebug, nullptr);
    ASSERT_EQ(GetEngine(&engine), S_OK);
    const RenderSettings settings = {800, 600, 32, 0, 0, 1};
    // If start-up fails, the shader log is printed with the failure.
    ASSERT_EQ(engine->Initialize(0, "renderer test", settings, 33, KVR_TEST_LOG_DIR "/renderer_device_test.log", 0), S_OK)
        << KvrD3D9GetShaderLog();
    void* plugin = nullptr;
    ASSERT_EQ(engine->GetPlugin(&plugin, PLUGIN_KIND_RENDERER, 0), S_OK);
    renderer = static_cast<ICoreRenderer*>(plugin);
    ASSERT_EQ(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks)), S_OK);
    device = hooks->GetDevice();
    ASSERT_NE(device, nullptr);
    renderer->GetEventSystem(&events);
    // Status events raised by the renderer reach the recorder as the event system's target.
    events->SetTarget(&recorder);
  }
  void TearDown() override {
    if (hooks) hooks->Release();
    if (renderer) renderer->Release();
    if (engine) engine->Release();
    // The debug sink is cleared so no test writes into the next test's capture.
    KvrSetDebugOutputSink(nullptr, nullptr);
    KvrD3D9ResetTestHooks();
  }

  // Returns the index of the first exact match at or after from, or -1; passing the previous match
  // checks that lines come in order.
  int DebugLine(const std::string& text, int from = 0) const {
    for (int i = from; i < static_cast<int>(g_debug.size()); ++i)
      if (g_debug[i] == text) return i;
    return -1;
  }

  // The back buffer's pixel (x, y) as 0xAARRGGBB.
  uint32_t BackBufferPixel(int x, int y) {
    // The whole 800 × 600 back buffer is read at a pitch of 3200 bytes; (799, 599) is index
    // 479999, the last pixel.
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    std::vector<uint32_t> pixels(800 * 600);
    EXPECT_EQ(KvrD3D9ReadSurface(back, pixels.data(), 800 * 4), S_OK);
    back->Release();
    return pixels[static_cast<size_t>(y) * 800 + x];
  }

  void FpsTimer() {
    CEvent* timer = new CEvent("Fps Timer");
    // Dispatches an "Fps Timer" event through the renderer's event system; the device tests use it
    // to make the renderer retry a lost device.
    events->Dispatch(timer);
    timer->Release();
  }

  IEngine* engine = nullptr;
  ICoreRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
  IDirect3DDevice9* device = nullptr;
  IEventSystem* events = nullptr;
  StatusRecorder recorder;
};

TEST_F(RendererDevice, StartsWithTheCreationLogAndPresentsClearedFrames) {
  const char* const lines[] = {"Initializing renderer...", "Creating new device...", "Parameters:",
                               "Width: 800",               "Height: 600",            "Refresh rate: 0 Hz",
                               "Format: 32bpp",            "Vertical sync: off",     "Buffer count: 2",
                               "Sample count: 1",          "AA quality level: 0",    "mode: windowed",
                               "Device created successfuly.", "Renderer initialized."};
  int at = 0;
  for (const char* line : lines) {
    // Each search starts at the previous match, so the lines must appear in this order.
    at = DebugLine(line, at);
    ASSERT_GE(at, 0) << line;
  }
  // The four fixed effects, 0 to 3, exist after start-up.
  for (int i = 0; i < 4; ++i) EXPECT_NE(hooks->GetFixedEffect(i), nullptr) << i;

  // Drawn between frames: red until the next Present clears to opaque black.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  EXPECT_EQ(BackBufferPixel(400, 300), 0xFFFF0000u);
  // Three presents, each of which must succeed and leave the frame cleared.
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(renderer->Present(), S_OK);
  EXPECT_EQ(BackBufferPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(BackBufferPixel(799, 599), 0xFF000000u);
}

TEST_F(RendererDevice, EveryVariantOfTheTableCompilesOnTheDevice) {
  int count = 0;
  // Covers 3 models × 3 normal techniques × 16 texture masks × 2 shadow settings = 288 variants.
  for (int32_t model = 0; model <= 2; ++model)
    for (int32_t normal = 0; normal <= 2; ++normal)
      for (uint32_t textures = 0; textures < 16; ++textures)
        for (uint32_t shadows : {0u, 1u}) {
          CEffect3DDesc d;
          d.lighting_model = model;
          d.normal_technique = normal;
          // Bits 0 to 3 choose the ambient-diffuse, specular, normal and height textures; a mask
          // of 5 turns on the ambient-diffuse and normal textures.
          d.ambient_diffuse_texture_type = textures & 1;
          d.specular_texture_type = (textures >> 1) & 1;
          d.normal_tex_type = (textures >> 2) & 1;
          d.height_texture_type = (textures >> 3) & 1;
          // Only the lit models get a light.
          d.active_light_count = model > 0 ? 1 : 0;
          d.sm_estimate_sample_count = shadows ? 4 : 0;
          d.sm_overall_sample_count = shadows ? 32 : 0;
          HRESULT hr = E_FAIL;
          ID3DXEffect* effect = hooks->GetEffect3D(d, &hr);
          ASSERT_EQ(hr, S_OK) << "model " << model << " normal " << normal << " textures " << textures << " shadows "
                              << shadows;
          D3DXTECHNIQUE_DESC technique = {};
          effect->GetTechniqueDesc(effect->GetTechniqueByName("SM_3_0"), &technique);
          // The unlit model has three passes and the lit ones have four.
          EXPECT_EQ(technique.Passes, model == 0 ? 3u : 4u);
          ++count;
        }
  // Each variant added its own cache entry, so no two descriptions shared one.
  EXPECT_EQ(hooks->GetEffect3DCacheSize(), static_cast<uint32_t>(count));
}

TEST_F(RendererDevice, VariantsCompileOnceWithThreeOrFourPasses) {
  for (int32_t model = 0; model <= 2; ++model) {
    CEffect3DDesc desc;
    desc.lighting_model = model;
    desc.active_light_count = model > 0 ? 1 : 0;
    desc.ambient_diffuse_texture_type = 1;
    HRESULT hr = E_FAIL;
    ID3DXEffect* effect = hooks->GetEffect3D(desc, &hr);
    ASSERT_EQ(hr, S_OK) << model;
    ASSERT_NE(effect, nullptr);
    D3DXTECHNIQUE_DESC technique = {};
    ASSERT_EQ(effect->GetTechniqueDesc(effect->GetTechniqueByName("SM_3_0"), &technique), S_OK);
    EXPECT_EQ(technique.Passes, model == 0 ? 3u : 4u);
  }
  CEffect3DDesc shadowed;
  shadowed.lighting_model = 1;
  shadowed.active_light_count = 1;
  shadowed.sm_estimate_sample_count = 4;
  shadowed.sm_overall_sample_count = 32;
  CEffect3DDesc fewer = shadowed;
  fewer.sm_overall_sample_count = 16;
  // Taken after the three variants above are cached, so only the growth from the shadowed pair is
  // measured.
  const uint32_t before = hooks->GetEffect3DCacheSize();
  HRESULT hr = E_FAIL;
  ID3DXEffect* first = hooks->GetEffect3D(shadowed, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(hooks->GetEffect3D(fewer, &hr), nullptr);
  // Descriptions that differ only in the overall sample count are two entries.
  EXPECT_EQ(hooks->GetEffect3DCacheSize(), before + 2);
  // Asking again for the same description returns the cached effect and adds no entry.
  EXPECT_EQ(hooks->GetEffect3D(shadowed, &hr), first);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(hooks->GetEffect3DCacheSize(), before + 2);
}

TEST_F(RendererDevice, LostDeviceRaisesStatusAndRecoversOnFpsTimer) {
  KvrD3D9SetDeviceLost(device, TRUE);
  EXPECT_EQ(renderer->Present(), D3DERR_DEVICELOST);
  EXPECT_EQ(renderer->Present(), D3DERR_DEVICELOST);
  // Each failing Present raises status 0.
  EXPECT_EQ(recorder.statuses, (std::vector<int>{0, 0}));
  EXPECT_GE(DebugLine("Device lost."), 0);
  FpsTimer();  // still lost: nothing
  EXPECT_EQ(recorder.statuses.size(), 2u);

  KvrD3D9SetDeviceLost(device, FALSE);
  FpsTimer();
  // Recovery raises status 1 once.
  EXPECT_EQ(recorder.statuses, (std::vector<int>{0, 0, 1}));
  EXPECT_GE(DebugLine("TestStatus succeeded, rendering can be resumed."), 0);
  FpsTimer();  // nothing more to do
  EXPECT_EQ(recorder.statuses.size(), 3u);

  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  EXPECT_EQ(BackBufferPixel(10, 10), 0xFF00FF00u);
  EXPECT_EQ(renderer->Present(), S_OK);
  // Present clears the frame to black again once the device is back.
  EXPECT_EQ(BackBufferPixel(10, 10), 0xFF000000u);
}

TEST_F(RendererDevice, ModeChangesResumeTheOldModeAndSwitchWindowStyles) {
  const LONG windowedStyle = GetWindowLongA(hooks->GetWindow(), GWL_STYLE);
  ASSERT_NE(windowedStyle, WS_POPUP);

  // The device now reports at most four samples, so asking for eight must fail.
  KvrD3D9SetMaxMultiSample(D3DMULTISAMPLE_4_SAMPLES);
  const HRESULT rejected = renderer->SetMultisampling(8, 0);
  EXPECT_TRUE(FAILED(rejected));
  EXPECT_GE(DebugLine("New MSAA settings was not set properly due to errors in ResetDevice(&D3DPresentParameters)."),
            0);
  EXPECT_EQ(renderer->Present(), S_OK);  // the old mode still draws
  // The rejected count stays stored (later changes use it) until it is set again.
  EXPECT_EQ(renderer->SetMultisampling(1, 0), S_OK);

  EXPECT_EQ(renderer->SetFullscreen(true), S_OK);
  // Fullscreen sets the window's style to exactly WS_POPUP.
  EXPECT_EQ(GetWindowLongA(hooks->GetWindow(), GWL_STYLE), WS_POPUP);
  EXPECT_EQ(renderer->SetFullscreen(false), S_OK);
  // Leaving fullscreen brings back the style the window had before.
  EXPECT_EQ(GetWindowLongA(hooks->GetWindow(), GWL_STYLE), windowedStyle);
  EXPECT_GE(DebugLine("windowed mode set successfully."), 0);

  // A count of zero back buffers is refused.
  EXPECT_EQ(renderer->SetBackBufferCount(0), E_FAIL);
  EXPECT_EQ(renderer->SetBackBufferCount(1), S_OK);
  EXPECT_EQ(renderer->Present(), S_OK);
}

TEST_F(RendererDevice, ShutdownLeavesNoDeviceAndLaterCallsFailCleanly) {
  EXPECT_EQ(renderer->Shutdown(), S_OK);
  EXPECT_EQ(hooks->GetDevice(), nullptr);
  // With the device gone, Present fails, and the Fps Timer event after it must return without
  // effect.
  EXPECT_EQ(renderer->Present(), E_FAIL);
  FpsTimer();
  KvrD3D9Counters counters = {};
  KvrD3D9GetCounters(&counters);
  // The Direct3D layer's counters show that no device remains.
  EXPECT_EQ(counters.devices, 0u);
}

}  // namespace

namespace {

TEST_F(RendererDevice, ShadowResourcesFollowTheSwitchesAndMissingFormatsTurnThemOff) {
  CaptureLogger log;
  // Swapped in for this test and put back at the end, because the logger lives on the stack.
  ASSERT_EQ(renderer->SetLogger(&log), S_OK);
  EXPECT_EQ(hooks->CountShadowResources(), 0u);  // off by default
  EXPECT_EQ(hooks->SetShadowMaps(true, true, 256, 256, 128, 64, 64), E_FAIL);  // only without a device

  IRenderer* full = nullptr;
  ASSERT_EQ(renderer->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&full)), S_OK);
  const HWND window = hooks->GetWindow();
  const DisplayMode mode = {800, 600, 0, 2};
  ASSERT_EQ(full->DestroyDevice(), S_OK);
  // The maps can be switched on only while no device exists, so the device is destroyed first and
  // made again after.
  ASSERT_EQ(hooks->SetShadowMaps(true, true, 256, 256, 128, 64, 64), S_OK);
  ASSERT_EQ(full->CreateDevice(window, 0, &mode, false, 2, 1, 0, true), S_OK);
  bool shadow2D = false, shadowCube = false;
  hooks->GetShadowFlags(&shadow2D, &shadowCube);
  EXPECT_TRUE(shadow2D);
  EXPECT_TRUE(shadowCube);
  // Six resources with both maps on; with the 2D map alone there are three.
  EXPECT_EQ(hooks->CountShadowResources(), 6u);
  EXPECT_GE(log.Find("begin 0 Poisson disk information:"), 0);

  CEffect3DDesc desc;
  desc.lighting_model = 2;
  desc.active_light_count = 1;
  desc.sm_estimate_sample_count = 4;
  desc.sm_overall_sample_count = 32;
  HRESULT hr = E_FAIL;
  EXPECT_NE(hooks->GetEffect3D(desc, &hr), nullptr);
  EXPECT_EQ(hr, S_OK);

  // A lost device releases every default-pool resource; the reset makes them again.
  KvrD3D9SetDeviceLost(device = hooks->GetDevice(), TRUE);
  EXPECT_EQ(renderer->Present(), D3DERR_DEVICELOST);
  KvrD3D9SetDeviceLost(device, FALSE);
  FpsTimer();
  EXPECT_EQ(hooks->CountShadowResources(), 6u);
  EXPECT_EQ(renderer->Present(), S_OK);

  // Without R32F render targets the cube shadow map is switched off; the device still starts.
  ASSERT_EQ(full->DestroyDevice(), S_OK);
  // Only the format check for R32F render-target textures is made to fail.
  KvrD3D9OverrideFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3DERR_NOTAVAILABLE);
  ASSERT_EQ(full->CreateDevice(window, 0, &mode, false, 2, 1, 0, true), S_OK);
  EXPECT_EQ(log.Count("begin 3 CheckDeviceFormat() for cube shadow map texture failed"), 1);
  hooks->GetShadowFlags(&shadow2D, &shadowCube);
  EXPECT_TRUE(shadow2D);
  EXPECT_FALSE(shadowCube);
  EXPECT_EQ(hooks->CountShadowResources(), 3u);
  device = hooks->GetDevice();
  EXPECT_EQ(renderer->Present(), S_OK);
  full->Release();
  // The core's logger goes back before the stack logger is destroyed.
  ILogger* coreLogger = nullptr;
  engine->GetLogger(&coreLogger);
  renderer->SetLogger(coreLogger);
  coreLogger->Release();
}

}  // namespace

namespace {

void SetFloats(ID3DXEffect* effect, const char* name, std::initializer_list<float> values, bool element = false) {
  D3DXHANDLE handle = effect->GetParameterByName(nullptr, name);
  // For array parameters, such as the lights, the value goes to element 0.
  if (element) handle = effect->GetParameterElement(handle, 0);
  ASSERT_NE(handle, nullptr) << name;
  ASSERT_EQ(effect->SetFloatArray(handle, values.begin(), static_cast<UINT>(values.size())), S_OK) << name;
}

TEST_F(RendererDevice, LambertQuadMatchesTheLightingFormula) {
  CEffect3DDesc desc;
  desc.lighting_model = 1;
  desc.active_light_count = 1;
  HRESULT hr = E_FAIL;
  ID3DXEffect* effect = hooks->GetEffect3D(desc, &hr);
  ASSERT_EQ(hr, S_OK);

  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Identity matrices pass the clip-space positions through unchanged.
  for (const char* name : {"world_matrix", "view_matrix", "projection_matrix", "normal_transform"})
    ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(nullptr, name), &identity), S_OK) << name;
  const float ambient[4] = {0.1f, 0.15f, 0.05f, 1.0f};
  const float diffuse[3] = {0.8f, 0.6f, 0.4f};
  const float light[3] = {1.0f, 0.9f, 0.7f};
  SetFloats(effect, "mat_ambient", {ambient[0], ambient[1], ambient[2], ambient[3]});
  SetFloats(effect, "mat_diffuse", {diffuse[0], diffuse[1], diffuse[2]});
  SetFloats(effect, "light_dir", {0.0f, 0.0f, -1.0f}, true);
  SetFloats(effect, "light_diffuse", {light[0], light[1], light[2]}, true);
  ASSERT_EQ(effect->SetInt(effect->GetParameterElement(effect->GetParameterByName(nullptr, "light_type"), 0), 1), S_OK);

  // A quad in clip space whose normal leans away from the light: N.L = 0.866.
  const float n[3] = {0.3f, 0.4f, 0.8660254f};
  struct Vertex {
    float x, y, z, nx, ny, nz;
  } quad[4] = {{-0.5f, 0.5f, 0.5f, n[0], n[1], n[2]},
               {0.5f, 0.5f, 0.5f, n[0], n[1], n[2]},
               {-0.5f, -0.5f, 0.5f, n[0], n[1], n[2]},
               {0.5f, -0.5f, 0.5f, n[0], n[1], n[2]}};
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), S_OK);
  device->SetVertexDeclaration(declaration);
  // No culling, so the winding of the strip does not matter.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("SM_3_0")), S_OK);
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
  ASSERT_EQ(passes, 4u);
  ASSERT_EQ(effect->BeginPass(2), S_OK);  // first_light_pass
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), S_OK);
  effect->EndPass();
  effect->End();
  declaration->Release();

  const uint32_t pixel = BackBufferPixel(400, 300);
  const float nDotL = n[2];
  for (int channel = 0; channel < 3; ++channel) {
    // Red = min(1, 0.1 + 0.866 × 1.0 × 0.8) ≈ 0.793, or about 202 of 255; green ≈ 0.618, about
    // 158; blue ≈ 0.293, about 75.
    const float expected = std::min(1.0f, ambient[channel] + nDotL * light[channel] * diffuse[channel]);
    // Shifts of 16, 8 and 0 pick red, green and blue out of 0xAARRGGBB.
    const int shift = 16 - 8 * channel;  // red, green, blue
    EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), expected * 255.0f, 2.0) << "channel " << channel;
  }
  EXPECT_EQ(BackBufferPixel(10, 10), 0xFF000000u);  // outside the quad: the clear colour
  EXPECT_EQ(renderer->Present(), S_OK);
}

}  // namespace

namespace {

// Level `level` of the texture as 0xAARRGGBB values, row by row.
std::vector<uint32_t> ReadLevel(IDirect3DTexture9* texture, UINT level) {
  D3DSURFACE_DESC desc = {};
  texture->GetLevelDesc(level, &desc);
  std::vector<uint32_t> pixels(static_cast<size_t>(desc.Width) * desc.Height);
  D3DLOCKED_RECT locked = {};
  EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  // The copy goes row by row because the locked pitch can be wider than width × 4.
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(&pixels[static_cast<size_t>(y) * desc.Width], static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                desc.Width * 4);
  texture->UnlockRect(level);
  return pixels;
}

// Compares the one-pixel last level with the per-channel mean of level 0, within 2.
void ExpectMeanAtSmallestLevel(IDirect3DTexture9* texture) {
  const std::vector<uint32_t> top = ReadLevel(texture, 0);
  const std::vector<uint32_t> last = ReadLevel(texture, texture->GetLevelCount() - 1);
  ASSERT_EQ(last.size(), 1u);
  // Each of the four 8-bit channels is checked, alpha included.
  for (int shift = 0; shift < 32; shift += 8) {
    double sum = 0;
    for (uint32_t p : top) sum += (p >> shift) & 0xFF;
    EXPECT_NEAR(static_cast<double>((last[0] >> shift) & 0xFF), sum / top.size(), 2.0) << "shift " << shift;
  }
}

TEST_F(RendererDevice, TextureTargetIsCopiedBackWithItsMipmaps) {
  IRenderer* full = nullptr;
  ASSERT_EQ(renderer->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&full)), S_OK);
  IRenderer::ITexture2D* target = nullptr;
  // A level count of 0 asks for the full chain, so 64 gives seven levels: 64, 32, 16, 8, 4, 2 and
  // 1.
  ASSERT_EQ(hooks->CreateTargetTexture(64, 64, 0, D3DFMT_A8R8G8B8, &target), S_OK);
  IDirect3DTexture9* texture = hooks->GetD3DTexture(target);
  ASSERT_EQ(texture->GetLevelCount(), 7u);

  ASSERT_EQ(full->SetRenderTarget(target), S_OK);  // cleared to the clear colour
  const D3DRECT left = {0, 0, 32, 64};
  // Fills only the left half, x from 0 to 31.
  device->Clear(1, &left, D3DCLEAR_TARGET, 0xFF3060C0, 1.0f, 0);
  // The text at (40, 20) falls in the right half.
  EXPECT_EQ(renderer->DrawSystemText(40, 20, 1.0f, 1.0f, 1.0f, 1.0f, "X"), S_OK);
  // Empty text is accepted.
  EXPECT_EQ(renderer->DrawSystemText(40, 20, 1.0f, 1.0f, 1.0f, 1.0f, ""), S_OK);
  // A null target puts the back buffer back and copies the drawing into the texture.
  ASSERT_EQ(full->SetRenderTarget(nullptr), S_OK);

  const std::vector<uint32_t> pixels = ReadLevel(texture, 0);
  EXPECT_EQ(pixels[10 * 64 + 5], 0xFF3060C0u);   // left half
  EXPECT_EQ(pixels[60 * 64 + 60], 0xFF000000u);  // right half: the clear colour
  int lit = 0;  // the glyph's pixels, in the right half only
  for (int y = 0; y < 64; ++y)
    for (int x = 32; x < 64; ++x) lit += pixels[y * 64 + x] != 0xFF000000u;
  EXPECT_GT(lit, 3);
  // The smallest level must hold the mean of the top level, so the mipmaps were made after the
  // copy.
  ExpectMeanAtSmallestLevel(texture);
  EXPECT_EQ(BackBufferPixel(400, 300), 0xFF000000u);  // the back buffer is the target again
  EXPECT_EQ(renderer->Present(), S_OK);

  IRenderer::ITexture2D* opaque = nullptr;
  // An X8R8G8B8 target is made only to check that it is refused as a render target.
  ASSERT_EQ(hooks->CreateTargetTexture(16, 16, 1, D3DFMT_X8R8G8B8, &opaque), S_OK);
  CaptureLogger log;
  renderer->SetLogger(&log);
  EXPECT_EQ(full->SetRenderTarget(opaque), E_FAIL);
  EXPECT_EQ(log.Count("warning failure to set texture as render target: unsupported format"), 1);
  ILogger* coreLogger = nullptr;
  engine->GetLogger(&coreLogger);
  renderer->SetLogger(coreLogger);
  coreLogger->Release();
  opaque->Release();

  // Multisampled: drawn into a 4-sample surface and resolved before the copy.
  ASSERT_EQ(renderer->SetMultisampling(4, 0), S_OK);
  device = hooks->GetDevice();
  ASSERT_EQ(full->SetRenderTarget(target), S_OK);
  device->Clear(1, &left, D3DCLEAR_TARGET, 0xFF20A040, 1.0f, 0);
  ASSERT_EQ(full->SetRenderTarget(nullptr), S_OK);
  // The left-half colour survives the resolve.
  EXPECT_EQ(ReadLevel(texture, 0)[10 * 64 + 5], 0xFF20A040u);
  ExpectMeanAtSmallestLevel(texture);
  target->Release();
  full->Release();
}

}  // namespace
