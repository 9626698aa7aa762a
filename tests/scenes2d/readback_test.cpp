// Sprites as a player sees them: a sheet of eight coloured cells animated by a sprite under a
// moved parent, drawn by the 2D manager through the real renderer (offscreen) and read back.
#include <ISceneManagerFactory.h>

#include <IKVRSprite.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "render2d_fixture.h"

namespace {

constexpr uint32_t kCellColours[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                      0xFFFF00FF, 0xFF00FFFF, 0xFF808080, 0xFFFFFFFF};
constexpr uint32_t kBlack = 0xFF000000;

// 256 x 128, 4 x 2 cells of 64 x 64, cell k in kCellColours[k], as a PNG file.
std::string SheetPng() {
  std::vector<uint32_t> argb(256 * 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) argb[y * 256 + x] = kCellColours[(y / 64) * 4 + x / 64];
  const std::vector<uint8_t> rgba = RgbaBytes(argb);
  std::string png;
  stbi_write_png_to_func([](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
  }, &png, 256, 128, 4, rgba.data(), 256 * 4);
  return png;
}

class SpritesOnScreen : public Render2D {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Render2D::SetUp());
    void* plugin = nullptr;
    ASSERT_EQ(engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0), S_OK);
    ISceneManagerFactory* factory = static_cast<ISceneManagerFactory*>(plugin);
    ASSERT_EQ(factory->GetResourceManager(&resources), S_OK);
    ASSERT_EQ(factory->GetManager2D(&manager), S_OK);
  }
  void TearDown() override {
    for (IKVRSprite* sprite : sprites) {
      sprite->Free();
      sprite->Release();
    }
    Render2D::TearDown();
  }
  IKVRSprite* Sprite(const char* name) {
    IKVRSprite* sprite = nullptr;
    EXPECT_EQ(manager->CreateSprite(name, &sprite), S_OK);
    sprites.push_back(sprite);
    return sprite;
  }

  IResourceManager* resources = nullptr;
  IManager2D* manager = nullptr;
  std::vector<IKVRSprite*> sprites;
};

TEST_F(SpritesOnScreen, EachCellOfTheSheetShowsInTurnWhereTheSpriteStands) {
  const std::string archive = WriteArchive("sheet.zip", {{"sheet.png", SheetPng()}});
  ASSERT_EQ(resources->Load((archive + ";sheet.png").c_str(), "sheet", nullptr), S_OK);
  IKVRSprite* cell = Sprite("cell");
  IKVRSprite* parent = Sprite("parent");
  ASSERT_EQ(parent->Attach(cell), S_OK);
  cell->SetPositionXY(30, 40);
  cell->SetTexture("sheet", 4, 2);
  cell->SetAnimationSpeed(1.0f);
  parent->SetPositionXY(200, 100);

  // Update k shows cell k mod 8; halfway through, the parent moves the sprite elsewhere.
  for (int k = 1; k <= 9; ++k) {
    if (k == 5) parent->SetPositionXY(500, 300);
    const int x = (k < 5 ? 200 : 500) + 30, y = (k < 5 ? 100 : 300) + 40;
    NewFrame();
    ASSERT_EQ(manager->Update(1.0f), S_OK);
    ASSERT_EQ(manager->Draw(nullptr), S_OK);
    EXPECT_EQ(DrawCalls(), 1) << "update " << k;
    const std::vector<uint32_t> frame = ReadBack();
    const uint32_t expected = kCellColours[k % 8];
    EXPECT_TRUE(Near(At(frame, x + 32, y + 32), expected, 2)) << "update " << k << ": " << Hex(At(frame, x + 32, y + 32));
    EXPECT_TRUE(Near(At(frame, x + 4, y + 4), expected, 2)) << "update " << k;
    EXPECT_TRUE(Near(At(frame, x + 59, y + 59), expected, 2)) << "update " << k;
    EXPECT_EQ(At(frame, x - 2, y + 32), kBlack) << "update " << k;
    EXPECT_EQ(At(frame, x + 66, y + 32), kBlack) << "update " << k;
  }
}

}  // namespace
