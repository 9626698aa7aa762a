// Text in a kft font generated from a Debian font, loaded from an archive through the core's
// file system and the kft reader: measured sizes, glyph quads at the advances with the glyph
// coverage, one draw per DrawText, glyph lookup for every code, and fonts without glyphs.
#include <kvr_d3d9_host.h>

#include "kft_font.h"
#include "render2d_fixture.h"

namespace {

const char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// "ФуФл 123" in Windows-1251.
const char kText[] = "\xD4\xF3\xD4\xEB 123";

class Text2D : public Render2D {
 protected:
  void SetUp() override {
    Render2D::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(kftgen::RenderKftFont(kFontPath, 18, &kft, &error)) << error;
    const std::vector<uint8_t> bytes = kftgen::SerializeKft(kft);
    const std::string archive = WriteArchive("fonts.zip", {{"text.kft", std::string(bytes.begin(), bytes.end())}});
    IFileTransfer* transfer = nullptr;
    ASSERT_GE(files->Load((archive + ";text.kft").c_str(), &transfer), 0);
    ASSERT_NE(transfer, nullptr);
    ASSERT_EQ(renderer->CreateFontsFromTransfer(transfer, nullptr, &font), S_OK);
    transfer->Release();
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    if (font) font->Release();
    Render2D::TearDown();
  }
  const kftgen::GlyphCell& Cell(char c) const { return kft.glyphs[static_cast<uint8_t>(c) - 32]; }

  kftgen::KftFont kft;
  IRenderer::IFont* font = nullptr;
};

TEST_F(Text2D, CyrillicTextIsMeasuredAndDrawnGlyphAfterGlyphInOneDraw) {
  uint32_t width = 0, height = 0, expectedWidth = 0, expectedHeight = 0;
  for (const char* c = kText; *c; ++c) {
    expectedWidth += Cell(*c).width;
    expectedHeight = std::max<uint32_t>(expectedHeight, Cell(*c).height);
  }
  ASSERT_EQ(font->MeasureText(kText, &width, &height), S_OK);
  EXPECT_EQ(width, expectedWidth);
  EXPECT_EQ(height, expectedHeight);
  EXPECT_GT(Cell('\xD4').width, Cell('1').width / 2);  // the Cyrillic glyphs were really rendered

  const IRenderer::Text2DRecord text = {{1, 1, 1, 1, 10, 20, 0, nullptr}, kText, 1, 1, font};
  ASSERT_EQ(renderer->DrawText(1, &text, nullptr), S_OK);
  EXPECT_EQ(DrawCalls(), 1);
  const std::vector<uint32_t> frame = ReadBack();
  int pen = 10, wrong = 0, ink = 0;
  for (const char* c = kText; *c; ++c) {
    const kftgen::GlyphCell& cell = Cell(*c);
    for (int y = 0; y < cell.height; ++y)
      for (int x = 0; x < cell.width; ++x) {
        const uint32_t a = kft.coverage[size_t(cell.y + y) * kft.width + cell.x + x];
        const uint32_t expected = 0xFF000000u | a << 16 | a << 8 | a;
        ink += a > 128;
        if (!Near(At(frame, pen + x, 20 + y), expected, 2) && wrong++ < 5)
          ADD_FAILURE() << "'" << *c << "' " << x << "," << y << " " << Hex(At(frame, pen + x, 20 + y));
      }
    pen += cell.width;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(ink, 100);
  EXPECT_EQ(At(frame, pen + 2, 25), 0xFF000000u);
}

TEST_F(Text2D, ScaledGlyphsAdvanceByTheirTruncatedWidthAndTextsShareOneDraw) {
  const IRenderer::Text2DRecord texts[] = {{{1, 1, 1, 1, 10, 100, 0, nullptr}, "ab", 1.5f, 1.5f, font},
                                           {{1, 0, 0, 1, 10, 200, 0, nullptr}, nullptr, 1, 1, font},
                                           {{1, 1, 1, 1, 10, 300, 0.3f, nullptr}, "\n\x01" "c", 1, 1, font}};
  ASSERT_EQ(renderer->DrawText(3, texts, nullptr), S_OK);
  EXPECT_EQ(DrawCalls(), 1);
  // The pen after "a" at scale 1.5 is at 10 + trunc(1.5 w): the glyph "b" starts there.
  const int bStart = 10 + int(Cell('a').width * 1.5f);
  const std::vector<uint32_t> frame = ReadBack();
  bool inkInB = false;
  for (int y = 100; y < 100 + int(Cell('b').height * 1.5f); ++y)
    for (int x = bStart; x < bStart + int(Cell('b').width * 1.5f); ++x) inkInB = inkInB || At(frame, x, y) != 0xFF000000u;
  EXPECT_TRUE(inkInB);

  // Nothing to draw: S_OK without entering the 2D mode.
  NewFrame();
  const IRenderer::Text2DRecord none[] = {{{1, 1, 1, 1, 0, 0, 0, nullptr}, nullptr, 1, 1, font},
                                          {{1, 1, 1, 1, 0, 0, 0, nullptr}, "", 1, 1, font}};
  EXPECT_EQ(renderer->DrawText(2, none, nullptr), S_OK);
  EXPECT_EQ(std::string(KvrD3D9GetCallLog()).find("SetRenderState"), std::string::npos);
}

TEST_F(Text2D, GlyphLookupWrapsBelowSpaceAndFallsBackToGlyphZero) {
  const FontGlyph glyphs[100] = {{0, 0, 3, 5}, {0, 0, 7, 9}};  // glyph 1 is '!'
  IRenderer::ITexture2D* texture = nullptr;
  font->GetTexture(&texture);
  ASSERT_NE(texture, nullptr);
  const IRenderer::FontCreateDesc desc = {texture, glyphs, 100};
  IRenderer::IFont* small = nullptr;
  ASSERT_EQ(renderer->CreateFont(&desc, &small), S_OK);
  texture->Release();
  const struct {
    const char* text;
    uint32_t width, height;
  } cases[] = {{"", 0, 0}, {"!", 7, 9}, {"\xFF", 3, 5}, {"\n!", 10, 9}, {" !!", 17, 9}};
  for (const auto& c : cases) {
    uint32_t w = 1, h = 1;
    EXPECT_EQ(small->MeasureText(c.text, &w, &h), S_OK);
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(h, c.height) << c.text;
  }
  uint32_t w = 0, h = 0;
  font->MeasureText("\xFF", &w, &h);
  EXPECT_EQ(w, uint32_t(kft.glyphs[223].width));
  small->Release();

  // No glyphs, or no texture: measured as nothing and never drawn.
  const IRenderer::FontCreateDesc emptyDesc = {nullptr, nullptr, 0};
  IRenderer::IFont* empty = nullptr;
  ASSERT_EQ(renderer->CreateFont(&emptyDesc, &empty), S_OK);
  EXPECT_EQ(empty->MeasureText("abc", &w, &h), S_OK);
  EXPECT_EQ(w, 0u);
  const IRenderer::Text2DRecord text = {{1, 1, 1, 1, 10, 20, 0, nullptr}, "abc", 1, 1, empty};
  EXPECT_EQ(renderer->DrawText(1, &text, nullptr), E_INVALIDARG);
  EXPECT_EQ(DrawCalls(), 0);
  empty->Release();
}

// CreateFont takes any glyph table: a glyph at x = INT32_MAX (a kft file the reader now refuses
// made one) or of INT32_MAX size is drawn without overflowing (the sanitizer build stays clean).
TEST_F(Text2D, GlyphRectanglesAtTheIntegerLimitsDrawWithoutOverflow) {
  const FontGlyph glyphs[3] = {{INT32_MAX, 0, 1, 1}, {0, INT32_MAX, INT32_MAX, INT32_MAX}, {-5, 0, INT32_MAX, 1}};
  IRenderer::ITexture2D* texture = nullptr;
  font->GetTexture(&texture);
  const IRenderer::FontCreateDesc desc = {texture, glyphs, 3};
  IRenderer::IFont* extreme = nullptr;
  ASSERT_EQ(renderer->CreateFont(&desc, &extreme), S_OK);
  texture->Release();
  const IRenderer::Text2DRecord texts[] = {{{1, 1, 1, 1, 10, 20, 0, nullptr}, " !\"", 1, 1, extreme},
                                           {{1, 1, 1, 1, INT32_MAX - 2, 20, 0.5f, nullptr}, "!\"", 1e30f, 1e30f, extreme}};
  EXPECT_EQ(renderer->DrawText(2, texts, nullptr), S_OK);
  extreme->Release();
}

}  // namespace
