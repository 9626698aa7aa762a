/*
 * Brings up the engine on an 800x600 offscreen device, takes the renderer and its test hooks from
 * the renderer plugin, and routes error entries into the capture logger. Each test then begins
 * from a presented frame with an empty device call log. Helpers read the back buffer, count draw
 * calls in that log, build textures from 0xAARRGGBB values and write zip archives. TearDown
 * releases what SetUp acquired and resets the device hooks.
 */
#include "render2d_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <d3d9.h>
#include <kvr_d3d9_host.h>

#include "ff_fixtures.h"

extern "C" HRESULT GetEngine(IEngine** out);

void Render2D::SetUp() {
  ASSERT_EQ(GetEngine(&engine), S_OK);
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  // If initialization fails, the device's shader log is printed with the assertion.
  ASSERT_EQ(engine->Initialize(0, "render2d test", settings, 33, KVR_TEST_LOG_DIR "/render2d_gl_test.log", 0), S_OK)
      << KvrD3D9GetShaderLog();
  void* plugin = nullptr;
  ASSERT_EQ(engine->GetPlugin(&plugin, PLUGIN_KIND_RENDERER, 0), S_OK);
  ICoreRenderer* core = static_cast<ICoreRenderer*>(plugin);
  ASSERT_EQ(core->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&renderer)), S_OK);
  // The renderer pointer got its own reference from QueryInterface, so the plugin pointer can be
  // released here.
  core->Release();
  ASSERT_EQ(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks)), S_OK);
  ASSERT_NE(hooks->GetCore(), nullptr);
  ASSERT_EQ(hooks->GetCore()->GetFileSystem(&files), S_OK);
  renderer->SetLogger(&log);
  NewFrame();
}

// Each release is null-checked because a failed assertion in SetUp returns before everything is
// acquired.
void Render2D::TearDown() {
  KvrD3D9EnableCallLog(FALSE);
  if (files) files->Release();
  if (hooks) hooks->Release();
  if (renderer) renderer->Release();
  if (engine) engine->Release();
  KvrD3D9ResetTestHooks();
}

void Render2D::NewFrame() {
  ASSERT_EQ(renderer->Present(), S_OK);
  KvrD3D9EnableCallLog(TRUE);
  // DrawCalls counts only what is logged after this clear.
  KvrD3D9ClearCallLog();
}

std::vector<uint32_t> Render2D::ReadBack() {
  std::vector<uint32_t> pixels(800 * 600);
  IDirect3DSurface9* back = nullptr;
  EXPECT_EQ(hooks->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
  EXPECT_EQ(KvrD3D9ReadSurface(back, pixels.data(), 800 * 4), S_OK);
  back->Release();
  return pixels;
}

int Render2D::DrawCalls() {
  const std::string trace = KvrD3D9GetCallLog();
  int n = 0;
  // A hit counts only at the start of a trace line and only with the exact call name followed by
  // "(". The compare lengths, 16 and 23, are those prefixes' lengths.
  for (size_t at = 0; (at = trace.find("Draw", at)) != std::string::npos; ++at) {
    if ((at == 0 || trace[at - 1] == '\n') &&
        (trace.compare(at, 16, "DrawPrimitiveUP(") == 0 || trace.compare(at, 23, "DrawIndexedPrimitiveUP(") == 0))
      ++n;
  }
  return n;
}

IRenderer::ITexture2D* Render2D::MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> bytes = RgbaBytes(argb);
  const Texture2DDesc desc = {w, h, 1, 5};
  // RgbaBytes yields 4 bytes per pixel, so each row is 4 * w bytes.
  const Texture2DLevelData level = {bytes.data(), 4 * w};
  IRenderer::ITexture2D* texture = nullptr;
  EXPECT_EQ(renderer->CreateTextures(1, &desc, &level, &texture), S_OK);
  return texture;
}

std::string Render2D::WriteArchive(const std::string& name,
                                   const std::vector<std::pair<std::string, std::string>>& entries) {
  // The folder is named after the current test, so tests never share an archive.
  const std::string dir = std::filesystem::temp_directory_path().string() + "/render2d_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::create_directories(dir);
  std::vector<ff_fixtures::ZipEntry> zip;
  for (const auto& entry : entries) zip.push_back({entry.first, entry.second, true});
  const std::string path = dir + "/" + name;
  EXPECT_TRUE(ff_fixtures::WriteZip(path, zip));
  return path;
}

// For example, 0xFF00FF00 becomes the bytes 00, FF, 00, FF.
std::vector<uint8_t> RgbaBytes(const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> bytes;
  for (uint32_t p : argb) {
    bytes.push_back(uint8_t(p >> 16));
    bytes.push_back(uint8_t(p >> 8));
    bytes.push_back(uint8_t(p));
    bytes.push_back(uint8_t(p >> 24));
  }
  return bytes;
}

// Each of the four bytes is compared on its own. For example, 0xFF663C14 is near 0xFF643C14 at
// tolerance 3, since only red differs, by 2.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Eight uppercase digits with zero padding, so 0xFF gives "000000FF".
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}
