/*
 * Sets up one renderer per test suite on the recording backend and gives tests ways to read what
 * it recorded. SetUpTestSuite selects the recording backend, starts a renderer on a window of its
 * own and queries the test hooks. TearDownTestSuite releases the hooks and the renderer, then
 * destroys the windows. Each test swaps in its own logger and starts with an empty call log, which
 * Trace filters and Read complements. MakeMesh and MakeTexture build the small objects the tests
 * draw.
 */
#include "recording_renderer.h"

#include <sstream>

#include <kvr_d3d9_host.h>
#include <kvr_win32_host.h>

#include "renderer_exports.h"

IRenderer* RecordingRenderer::renderer = nullptr;
IKvrRendererTestHooks* RecordingRenderer::hooks = nullptr;

namespace {

// Slot 0 is the suite renderer's window and slot 1 the second renderer's; a handle is made on
// first use, reused by later calls and destroyed in TearDownTestSuite.
HWND windows[2] = {};

// A renderer with its device on a window handle of its own.
IRenderer* StartRenderer(HWND& window) {
  if (!window) window = KvrCreateWindowHandle(nullptr, WS_OVERLAPPEDWINDOW);
  IRenderer* started = CreateRenderer();
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  // A renderer that fails to initialize is released and reported as null, and a null from
  // CreateRenderer comes back as null as well.
  if (started && FAILED(started->Initialize(window, 0, &settings))) {
    started->Release();
    return nullptr;
  }
  return started;
}

}  // namespace

IRenderer* RecordingRenderer::CreateSecondRenderer() { return StartRenderer(windows[1]); }

void RecordingRenderer::SetUpTestSuite() {
  KvrD3D9ResetTestHooks();
  // The backend is chosen before StartRenderer so that the renderer's device is made on the
  // recording backend.
  KvrD3D9SetBackend(KVR_D3D9_BACKEND_RECORDING);
  renderer = StartRenderer(windows[0]);
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks)), S_OK);
}

void RecordingRenderer::TearDownTestSuite() {
  // QueryInterface added a reference for the hooks, so they are released first; otherwise the
  // Release below could not reach zero.
  if (hooks) hooks->Release();
  hooks = nullptr;
  if (renderer) {
    renderer->Shutdown();
    EXPECT_EQ(renderer->Release(), 0u) << "a scene object still holds the renderer";
  }
  renderer = nullptr;
  for (HWND& window : windows) {
    if (window) KvrDestroyWindowHandle(window);
    window = nullptr;
  }
  KvrD3D9ResetTestHooks();
}

void RecordingRenderer::SetUp() {
  ASSERT_NE(renderer, nullptr);
  renderer->SetLogger(&log);
  ClearTrace();
}

void RecordingRenderer::TearDown() {
  // SetLogger refuses null: the renderer keeps a logger that outlives the suite instead of the
  // test's, which goes with the test.
  static CaptureLogger idle;
  if (renderer) renderer->SetLogger(&idle);
}

std::vector<std::string> RecordingRenderer::Trace(const std::string& prefix) {
  std::istringstream lines(KvrD3D9GetCallLog());
  std::vector<std::string> out;
  // An empty prefix keeps every line, since comparing zero characters always gives 0.
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

void RecordingRenderer::ClearTrace() { KvrD3D9ClearCallLog(); }

KvrSceneObjectValues RecordingRenderer::Read(IUnknown* object) {
  KvrSceneObjectValues values = {};
  // If the hook fails, the failure is recorded and the zeroed values come back.
  EXPECT_EQ(hooks->ReadSceneObject(object, &values), S_OK);
  return values;
}

IRenderer::IMesh* RecordingRenderer::MakeMesh(uint32_t layout, const std::vector<float>& positions) {
  // Three floats per corner: the 108 floats of Cube give 36 corners and the index list 0..35,
  // which all three index streams share.
  const uint32_t corners = uint32_t(positions.size() / 3);
  std::vector<uint32_t> indices(corners);
  for (uint32_t i = 0; i < corners; ++i) indices[i] = i;
  const std::vector<float> zeros(corners * 3, 0.0f);
  const uint32_t* streams[3] = {indices.data(), indices.data(), indices.data()};
  const uint32_t counts[3] = {corners, corners, corners};
  IRenderer::IMesh* mesh = nullptr;
  HRESULT hr = E_FAIL;
  switch (layout) {
    case 0:
      hr = renderer->CreateMeshPure(streams, counts, corners, positions.data(), 0, &mesh);
      break;
    case 1:
      hr = renderer->CreateMeshTextured_1VB(streams, counts, corners, positions.data(), 0, zeros.data(), 2, &mesh);
      break;
    case 2:
      hr = renderer->CreateMeshTexNormal(streams, counts, corners, positions.data(), 0, zeros.data(), 1, zeros.data(),
                                         2, &mesh);
      break;
    default:
      hr = renderer->CreateMeshTexTBN(streams, counts, corners, positions.data(), 0, zeros.data(), 0, zeros.data(), 0,
                                      zeros.data(), 1, zeros.data(), 2, &mesh);
      break;
  }
  EXPECT_EQ(hr, S_OK);
  return mesh;
}

IRenderer::ITexture2D* RecordingRenderer::MakeTexture(uint32_t argb) {
  uint8_t bytes[16];
  for (int i = 0; i < 4; ++i) {
    // Each texel is stored as red, green, blue, alpha, so 0xFF808080 gives the bytes 0x80, 0x80,
    // 0x80, 0xFF.
    bytes[4 * i] = uint8_t(argb >> 16), bytes[4 * i + 1] = uint8_t(argb >> 8);
    bytes[4 * i + 2] = uint8_t(argb), bytes[4 * i + 3] = uint8_t(argb >> 24);
  }
  const Texture2DDesc desc = {2, 2, 1, 5};
  // A row is two texels of four bytes, hence 8.
  const Texture2DLevelData level = {bytes, 8};
  IRenderer::ITexture2D* texture = nullptr;
  EXPECT_EQ(renderer->CreateTextures(1, &desc, &level, &texture), S_OK);
  return texture;
}

ULONG RefCount(IUnknown* object) {
  // Release returns the count after it, which equals the count before the AddRef.
  object->AddRef();
  return object->Release();
}
