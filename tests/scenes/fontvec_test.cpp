// Fonts from kft files and vector data from kvg files (through the real readers) or primitives.
#include "fixture.h"

#include "FontManager.h"
#include "ff_fixtures.h"

namespace {

// Passed unchanged to ff_fixtures::Kft for the font file that every FontsTest places in the fake
// file system.
const uint8_t kKftVersion[4] = {1, 0, 0, 0};

}  // namespace

// Starts the plugin through ResourcesTest first, then adds the kft file under an archive-style
// path, so it is read only when a test loads it.
class FontsTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    fileSystem.files["data.zip;font.kft"] = ff_fixtures::Kft(16, 8, kKftVersion);
  }
};

// Loading a kft registers a font and a texture under the same name. The texture reached through
// the font and the one from the resource manager are the same object, named exactly "fnt_main",
// and its width of 16 matches the first argument given to Kft.
TEST_F(FontsTest, KftGivesAFontAndItsTextureOfOneName) {
  ASSERT_EQ(resources->Load("data.zip;font.kft", "fnt_main", nullptr), S_OK);
  EXPECT_TRUE(logger.Warnings().empty());
  IFont* font = nullptr;
  ASSERT_EQ(resources->GetFont("fnt_main", &font), S_OK);
  ITexture* fromFont = nullptr;
  ITexture* registered = nullptr;
  ASSERT_EQ(font->GetTexture(&fromFont), S_OK);
  ASSERT_EQ(resources->GetTexture("fnt_main", &registered), S_OK);
  EXPECT_EQ(fromFont, registered);
  char name[16];
  registered->GetName(name);
  EXPECT_STREQ(name, "fnt_main");  // not "fnt_main0"
  int width = 0;
  registered->GetWidth(&width);
  EXPECT_EQ(width, 16);
  // Each GetTexture call gave the test a reference, and both are returned here so nothing stays
  // live at TearDown.
  fromFont->Release();
  registered->Release();

  // Glyph g of the fixture is 1 pixel wide.
  int w = -1, h = -1;
  // The measured width is therefore one pixel per character: "AB" gives 2 and "ABC" gives 3, with
  // a height of 1.
  EXPECT_EQ(font->MeasureText("AB", &w, &h), S_OK);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(font->GetTextWidth("ABC", &w), S_OK);
  EXPECT_EQ(w, 3);

  // In the record, each colour byte is divided by 255: 255 gives r 1.0 and 51 gives b 0.2, and an
  // alpha of 255 gives a 1.0.
  const uint8_t colour[3] = {255, 0, 51};
  const KVR_Scenes::Point pivot(5, 6);
  // The single scale of 2.0 is recorded as both scaleX and scaleY, and the angle 0.25 and the x of
  // 10 pass through unchanged. The second call has no pivot and stores a null pivot.
  EXPECT_EQ(font->DrawText("AB", 10, 20, colour, 255, 2.0f, 0.25f, &pivot), S_OK);
  EXPECT_EQ(font->DrawText("C", 0, 0, colour, 0, 1.0f, 0.0f, nullptr), S_OK);
  // The fake renderer keeps one record per DrawText in call order, with the drawn strings beside
  // them in textStrings.
  ASSERT_EQ(renderer.texts.size(), 2u);
  const IRenderer::Text2DRecord& r = renderer.texts[0];
  EXPECT_EQ(r.head.r, 1.0f);
  EXPECT_EQ(r.head.b, 0.2f);
  EXPECT_EQ(r.head.a, 1.0f);
  EXPECT_EQ(r.head.x, 10);
  EXPECT_EQ(r.head.angle, 0.25f);
  EXPECT_EQ(r.scaleX, 2.0f);
  EXPECT_EQ(r.scaleY, 2.0f);
  EXPECT_NE(r.font, nullptr);
  EXPECT_EQ(renderer.textStrings[0], "AB");
  EXPECT_EQ(renderer.texts[1].head.pivot, nullptr);
  font->Release();

  // AddFromFormat with a null item fails with E_FAIL. Loading the kft again under a name already
  // taken still returns S_OK, but FontManager logs an already-loaded warning.
  logger.Clear();
  EXPECT_EQ(KVR_Scenes::FontManager::GetInstance()->AddFromFormat(nullptr, "x"), E_FAIL);
  EXPECT_EQ(resources->Load("data.zip;font.kft", "fnt_main", nullptr), S_OK);
  const std::vector<std::string> warnings = logger.Warnings();
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "FontManager: font **fnt_main** is already loaded."),
            warnings.end());
}

// The out pointer is preset to a non-null value so the test can show that a failed GetFont clears
// it. The failure logs exactly one not-found warning and hands out no substitute font.
TEST_F(FontsTest, UnknownFontHasNoFallback) {
  IFont* font = reinterpret_cast<IFont*>(&logger);
  EXPECT_EQ(resources->GetFont("nope", &font), E_FAIL);
  EXPECT_EQ(font, nullptr);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"FontManager: font **nope** not found."});
}

TEST_F(FontsTest, TwoFontItemsGiveOneFont) {
  // The scripted transfer holds two bitmap-font items and one texture item, yet loading it gives
  // one font under "two".
  fileSystem.transfers["two.fnt"] = [] {
    return doubles::MakeTransfer(
        {{RESOURCE_KIND_BITMAP_FONT, 0}, {RESOURCE_KIND_BITMAP_FONT, 0}, {RESOURCE_KIND_TEXTURE, 0}});
  };
  EXPECT_EQ(resources->Load("two.fnt", "two", nullptr), S_OK);
  IFont* font = nullptr;
  ASSERT_EQ(resources->GetFont("two", &font), S_OK);
  font->Release();
}

// The kvg bytes go through the real reader. Loading the same name twice returns S_OK both times
// and logs one already-loaded warning.
TEST_F(ResourcesTest, VectorDataFromFilesAndPrimitives) {
  ff_fixtures::KvgBuilder kvg;
  kvg.Header(2).Point(0xFF0000, 2.0f, 1.0f, 2.0f).Polygon(0x00FF00, {0, 0, 1, 0, 1, 1});
  fileSystem.files["v.kvg"] = kvg.Bytes();
  EXPECT_EQ(resources->Load("v.kvg", "v", nullptr), S_OK);
  EXPECT_EQ(resources->Load("v.kvg", "v", nullptr), S_OK);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"Vector data with name **v** is already loaded."});
  IVector* vector = nullptr;
  ASSERT_EQ(resources->GetVectorData("v", &vector), S_OK);
  IRenderer::IVectorImage* image = nullptr;
  EXPECT_EQ(vector->GetRendererVectorImage(&image), S_OK);
  // GetRendererVectorImage handed out a reference, which is released together with the vector.
  image->Release();
  vector->Release();

  // Both vector-image items load under "two". The first RemoveVectorData succeeds, and the second
  // returns 1 (S_FALSE) rather than E_FAIL.
  fileSystem.transfers["two.vec"] = [] {
    return doubles::MakeTransfer({{RESOURCE_KIND_VECTOR_IMAGE, 0}, {RESOURCE_KIND_VECTOR_IMAGE, 0}});
  };
  EXPECT_EQ(resources->Load("two.vec", "two", nullptr), S_OK);
  EXPECT_EQ(resources->RemoveVectorData("two"), S_OK);
  EXPECT_EQ(resources->RemoveVectorData("two"), 1);

  // CreateVectorData with no data succeeds. Once the fake renderer refuses vector objects, the
  // call fails, logs one warning and registers nothing, so a later GetVectorData for that name
  // fails.
  EXPECT_EQ(resources->CreateVectorData("made", 0, nullptr), S_OK);
  logger.Clear();
  renderer.failVectorWithObject = true;
  EXPECT_EQ(resources->CreateVectorData("refused", 0, nullptr), E_FAIL);
  EXPECT_EQ(logger.Warnings(),
            std::vector<std::string>{"ResourceManager: Failed to create vector data resource **refused**."});
  EXPECT_EQ(resources->GetVectorData("refused", &vector), E_FAIL);
}

// The resource manager loads nothing from an archive-kind item, yet Load returns S_OK and logs a
// single unknown-format warning naming the file.
TEST_F(ResourcesTest, UnknownItemKindsAreSkipped) {
  fileSystem.transfers["odd.bin"] = [] { return doubles::MakeTransfer({{RESOURCE_KIND_ARCHIVE, 0}}); };
  EXPECT_EQ(resources->Load("odd.bin", "odd", nullptr), S_OK);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"ResourceManager: unknown format type of **odd.bin** ."});
}
