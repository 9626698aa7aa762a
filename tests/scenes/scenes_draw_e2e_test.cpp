// What a player sees of the scenes plugin's resources: an image from an archive drawn with
// ITexture::DrawEx, a kft font's text and a kvg polygon on a vector node of a 3D scene, read back
// from the real GL device through the core's screenshot switch (offscreen).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <IEngine.h>
#include <ISceneManagerFactory.h>

#include "ff_fixtures.h"

// Declared with C linkage; it hands out the engine that each EngineRun initializes and runs.
extern "C" HRESULT GetEngine(IEngine** out);

namespace {

// The image is 64 by 69 and drawn with its top-left corner at screen point (10, 20).
constexpr int kImageW = 64, kImageH = 69, kImageX = 10, kImageY = 20;
constexpr int kTextX = 300, kTextY = 300;
constexpr float kTextScale = 10.0f;

ITexture* g_texture = nullptr;
IFont* g_font = nullptr;
ISceneManager* g_scene = nullptr;
ICameraSceneNode* g_camera = nullptr;
IVectorSceneNode* g_sign = nullptr;
constexpr uint32_t kSignColour = 0x30C060;  // 0xRRGGBB

// A gradient per pixel, so a shifted or flipped draw fails the check. Red is x times 4 (at most
// 252) and green is y times 3 (at most 204). For example, (10, 20) gives (40, 60, 160).
uint8_t ImageByte(int x, int y, int channel) {
  const uint8_t rgb[3] = {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 3), 160};
  return rgb[channel];
}

// Every pixel has alpha 255. The stb callback appends each chunk of PNG bytes to the string, and
// each row is kImageW * 4 bytes.
std::string OpaquePng() {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < kImageH; ++y)
    for (int x = 0; x < kImageW; ++x)
      pixels.insert(pixels.end(), {ImageByte(x, y, 0), ImageByte(x, y, 1), ImageByte(x, y, 2), 255});
  std::string png;
  stbi_write_png_to_func([](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
  }, &png, kImageW, kImageH, 4, pixels.data(), kImageW * 4);
  return png;
}

void DrawImage() {
  const uint8_t white[3] = {255, 255, 255};
  // Passes the image's own width and height, which the pixel-by-pixel check in the image test
  // relies on.
  g_texture->DrawEx(kImageX, kImageY, kImageW, kImageH, white, 255, 0.0f, nullptr);
}

void DrawText() {
  const uint8_t white[3] = {255, 255, 255};
  g_font->DrawText("AB", kTextX, kTextY, white, 255, kTextScale, 0.0f, nullptr);
}

void DrawScene() {
  // The scene is updated with zero elapsed time before each render.
  g_scene->Update(0.0f);
  g_scene->Render();
}

template <class Interface>
void ReleaseAndClear(Interface*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

// The engine closes the plugins when its loop ends; the game lets go of its resources before.
void ReleaseResources() {
  // The sign and the camera are released before the scene that created them.
  ReleaseAndClear(g_texture);
  ReleaseAndClear(g_font);
  ReleaseAndClear(g_sign);
  ReleaseAndClear(g_camera);
  ReleaseAndClear(g_scene);
}

// The frame the engine presented second, as RGBA.
struct Shot {
  int width = 0, height = 0;
  uint8_t* pixels = nullptr;
  ~Shot() { stbi_image_free(pixels); }
  // Rows are packed RGBA with no padding, as stbi_load returns them when asked for 4 channels.
  const uint8_t* At(int x, int y) const { return pixels + (y * width + x) * 4; }
  // Compares red, green and blue within 2 and ignores alpha. The bytes are promoted to int, so the
  // difference can go below zero.
  static bool Same(const uint8_t* a, const uint8_t* b) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(a[c] - b[c]) > 2) return false;
    return true;
  }
};

// The real core with every plugin, two frames, a screenshot of the second.
class EngineRun {
 public:
  explicit EngineRun(const std::string& name) : shotPath_(name + ".png"), zip_(name + ".zip") {
    // These version bytes are passed through to the kft fixture.
    const uint8_t version[4] = {1, 0, 0, 0};
    ff_fixtures::KvgBuilder square;
    // A one-polygon square with corners at plus or minus 1, in kSignColour.
    square.Header(1).Polygon(kSignColour, {-1, -1, 1, -1, 1, 1, -1, 1});
    ok_ = ff_fixtures::WriteZip(zip_, {{"cursor.png", OpaquePng(), true},
                                       {"DrunkC_18.kft", ff_fixtures::Kft(256, 4, version), true},
                                       {"sign.kvg", square.Bytes(), true}});
    // The old screenshot is removed first, so a file left over from an earlier run cannot pass the
    // test.
    std::remove(shotPath_.c_str());
    // The core reads these: two frames, no wait between them, and a screenshot of frame 2 to
    // shotPath_.
    setenv("KVR_FRAMES", "2", 1);
    setenv("KVR_FRAME_MS", "0", 1);
    setenv("KVR_SCREENSHOT", ("2:" + shotPath_).c_str(), 1);
    const RenderSettings settings = {800, 600, 32, 0, 0, 1};
    void* plugin = nullptr;
    // Each step runs only if the previous ones succeeded, so a failed Initialize never asks for a
    // plugin.
    ok_ = ok_ && SUCCEEDED(GetEngine(&engine_)) &&
          engine_->Initialize(0, "scenes draw", settings, 33, (KVR_TEST_LOG_DIR "/" + name + ".log").c_str(), 0) >= 0 &&
          SUCCEEDED(engine_->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0));
    factory_ = static_cast<ISceneManagerFactory*>(plugin);
    // factory_ is dereferenced only when ok_ is still true.
    ok_ = ok_ && SUCCEEDED(factory_->GetResourceManager(&resources));
  }
  ISceneManagerFactory* Factory() const { return factory_; }
  bool Ok() const { return ok_; }
  // Resource paths name the archive and the entry inside it, joined by a semicolon.
  std::string Entry(const char* entry) const { return zip_ + ";" + entry; }

  // Runs the frames with the draw callback, shuts down and reads the screenshot.
  void Run(void (*draw)(), Shot& shot) {
    engine_->SetCallback(ENGINE_CALLBACK_DRAW, draw);
    engine_->SetCallback(ENGINE_CALLBACK_DESTROY, ReleaseResources);
    EXPECT_GE(engine_->Run(), 0);
    int channels = 0;
    // stbi_load leaves pixels null if no screenshot was written; each test checks for that before
    // reading pixels.
    shot.pixels = stbi_load(shotPath_.c_str(), &shot.width, &shot.height, &channels, 4);
  }
  // The plugins are gone once the loop ended; the factory's pointer is uncounted anyway.
  void Close() {
    // engine_ is cleared, so the destructor's second Close is harmless.
    if (engine_ != nullptr) engine_->Release();
    engine_ = nullptr;
    unsetenv("KVR_FRAMES");
    unsetenv("KVR_FRAME_MS");
    unsetenv("KVR_SCREENSHOT");
  }
  ~EngineRun() { Close(); }

  IResourceManager* resources = nullptr;

 private:
  std::string shotPath_, zip_;
  IEngine* engine_ = nullptr;
  ISceneManagerFactory* factory_ = nullptr;
  bool ok_ = false;
};

}  // namespace

TEST(ScenesDrawing, ArchiveImageLandsWhereDrawn) {
  EngineRun run("scenes_draw_image");
  ASSERT_TRUE(run.Ok());
  ASSERT_EQ(run.resources->Load(run.Entry("cursor.png").c_str(), "tex_cursor", nullptr), S_OK);
  // The same name is loaded twice on purpose; a repeated load must also return S_OK.
  ASSERT_EQ(run.resources->Load(run.Entry("cursor.png").c_str(), "tex_cursor", nullptr), S_OK);
  ASSERT_EQ(run.resources->GetTexture("tex_cursor", &g_texture), S_OK);
  int width = 0, height = 0;
  g_texture->GetWidth(&width);
  g_texture->GetHeight(&height);
  EXPECT_EQ(width, kImageW);
  EXPECT_EQ(height, kImageH);
  Shot shot;
  run.Run(DrawImage, shot);
  run.Close();
  ASSERT_NE(shot.pixels, nullptr);

  // (700, 50) is far from everything the tests draw, so it samples the clear colour.
  const uint8_t* background = shot.At(700, 50);
  // Every fourth pixel in each direction is checked against its gradient value.
  for (int y = 0; y < kImageH; y += 4)
    for (int x = 0; x < kImageW; x += 4) {
      const uint8_t expected[3] = {ImageByte(x, y, 0), ImageByte(x, y, 1), ImageByte(x, y, 2)};
      EXPECT_TRUE(Shot::Same(shot.At(kImageX + x, kImageY + y), expected)) << "image pixel " << x << "," << y;
    }
  // Pixels two columns left of the image and one column past its right edge must stay background.
  EXPECT_TRUE(Shot::Same(shot.At(kImageX - 2, kImageY + 10), background));
  EXPECT_TRUE(Shot::Same(shot.At(kImageX + kImageW + 1, kImageY + 10), background));
}

TEST(ScenesDrawing, FontTextStaysInsideItsMeasuredBox) {
  EngineRun run("scenes_draw_text");
  ASSERT_TRUE(run.Ok());
  ASSERT_EQ(run.resources->Load(run.Entry("DrunkC_18.kft").c_str(), "fnt_main", nullptr), S_OK);
  ASSERT_EQ(run.resources->GetFont("fnt_main", &g_font), S_OK);
  int textW = 0, textH = 0;
  ASSERT_EQ(g_font->MeasureText("AB", &textW, &textH), S_OK);
  ITexture* fontTexture = nullptr;
  // The font is expected to register its texture under its own name. The test takes a reference
  // only to check this and drops it at once.
  EXPECT_EQ(run.resources->GetTexture("fnt_main", &fontTexture), S_OK);
  fontTexture->Release();
  Shot shot;
  run.Run(DrawText, shot);
  run.Close();
  ASSERT_NE(shot.pixels, nullptr);

  const uint8_t* background = shot.At(700, 50);
  // MeasureText gives unscaled sizes, so the box is scaled by the drawing scale. Changed pixels
  // are counted inside the box and in a 20-pixel margin around it.
  const int boxW = static_cast<int>(textW * kTextScale), boxH = static_cast<int>(textH * kTextScale);
  ASSERT_GT(boxW, 0);
  int lit = 0, outside = 0;
  for (int y = kTextY - 20; y < kTextY + boxH + 20; ++y)
    for (int x = kTextX - 20; x < kTextX + boxW + 20; ++x) {
      const bool inBox = x >= kTextX && x < kTextX + boxW && y >= kTextY && y < kTextY + boxH;
      const bool changed = !Shot::Same(shot.At(x, y), background);
      lit += inBox && changed;
      outside += !inBox && changed;
    }
  EXPECT_GT(lit, 0);
  EXPECT_EQ(outside, 0);
}

TEST(ScenesDrawing, AVectorNodeShowsItsPolygonWhereItStands) {
  EngineRun run("scenes_draw_vector3d");
  ASSERT_TRUE(run.Ok());
  ASSERT_EQ(run.resources->Load(run.Entry("sign.kvg").c_str(), "sign", nullptr), S_OK);
  ASSERT_EQ(run.Factory()->CreateScene("signs", &g_scene), S_OK);
  ASSERT_EQ(g_scene->CreateVectorNode("sign", "sign", &g_sign), S_OK);
  ASSERT_EQ(g_scene->CreateCamera("eye", &g_camera), S_OK);
  // The square (-1, -1)-(1, 1) at (0.5, 0.25, 0), seen from 5 units in front of it.
  const KVR_Scenes::Vector4 at(0.5f, 0.25f, 0.0f, 1.0f), eye(0.5f, 0.25f, 5.0f, 1.0f);
  g_sign->SetPosition(&at);
  g_camera->SetPosition(&eye);
  g_camera->LookAt(&at);
  g_scene->SetActiveCamera(g_camera);
  Shot shot;
  run.Run(DrawScene, shot);
  run.Close();
  ASSERT_NE(shot.pixels, nullptr);
  // Splits 0xRRGGBB into bytes: 0x30, 0xC0 and 0x60.
  const uint8_t expected[3] = {kSignColour >> 16, kSignColour >> 8 & 0xFF, kSignColour & 0xFF};
  // The camera looks at the square's centre, so the middle of the frame falls on the polygon.
  const uint8_t* centre = shot.At(shot.width / 2, shot.height / 2);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], expected[c], 3) << "channel " << c;
  // The square spans 2 / 5 of the view's depth-1 height: about 145 px either side at 600 px.
  EXPECT_FALSE(Shot::Same(shot.At(shot.width / 2 + 200, shot.height / 2), expected));
}
