// The kft bitmap font reader, with a stub renderer and without one.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <IFBitmapFont.h>
#include <IFTexture.h>

#include "C_KFT_FileFormat.h"
#include "C_ZIP_FileSystem.h"
#include "doubles.h"
#include "ff_fixtures.h"

using namespace ff_fixtures;

namespace {

// Only the first byte is read as the version; the other three may hold anything.
const uint8_t kVersion1[4] = {1, 0, 0, 0};

// A 1x1 font whose header claims width x height, followed by extra bitmap bytes.
std::string ClaimedSize(int32_t width, int32_t height, size_t extra) {
  std::string bytes = Kft(1, 1, kVersion1) + std::string(extra, '\x7F');
  // Width and height sit at bytes 4 and 8 of the header; the glyph table starts at byte 12.
  std::memcpy(&bytes[4], &width, 4);
  std::memcpy(&bytes[8], &height, 4);
  return bytes;
}

class KftTest : public ::testing::Test {
 protected:
  HRESULT Load(const std::string& bytes, const std::string& name = "DrunkC_18.kft") {
    MemoryFile file(bytes, name);
    return LoadFile(&file);
  }
  HRESULT LoadFile(IFile* file) {
    // The reader is released right after loading, so the transfer it produced must hold its items
    // without it.
    C_KFT_FileFormat* reader = new C_KFT_FileFormat(&logger, &core);
    const HRESULT hr = reader->Load(file, &transfer);
    reader->Release();
    return hr;
  }
  void TearDown() override {
    if (transfer != nullptr) transfer->Release();
    // The renderer is back to its one reference, which shows the reader released every reference
    // GetPlugin gave it.
    EXPECT_EQ(renderer.refs, 1);
  }

  RecordingLogger logger;
  StubRenderer renderer{S_OK};
  FakeCore core;
  IFileTransfer* transfer = nullptr;
};

TEST_F(KftTest, AlphaTextureWhenTheRendererSupportsIt) {
  core.renderer = &renderer;
  ASSERT_EQ(Load(Kft(256, 4, kVersion1)), S_OK);
  // The reader asks the renderer once, for adapter 0.
  EXPECT_EQ(renderer.queries, (std::vector<std::pair<uint32_t, TextureFormat>>{{0, 1}}));
  int32_t count = 0;
  transfer->GetKindCount(RESOURCE_KIND_BITMAP_FONT, &count);
  EXPECT_EQ(count, 1);
  transfer->GetKindCount(RESOURCE_KIND_TEXTURE, &count);
  EXPECT_EQ(count, 1);
  transfer->GetKindCount(RESOURCE_KIND_MESH, &count);
  EXPECT_EQ(count, 0);
  char name[8];
  transfer->GetName(name);
  EXPECT_STREQ(name, "kft");

  IFBitmapFont* font = ItemAs<IFBitmapFont>(transfer, 0, IID_IFBitmapFont);
  ASSERT_NE(font, nullptr);
  FontDesc desc;
  font->GetDesc(&desc);
  EXPECT_STREQ(desc.name, "DrunkC_18.kft");
  // textureItem is the texture's index in the transfer; the 224 glyphs start at character 32, so
  // 'A' is glyph 33.
  EXPECT_EQ(desc.textureItem, 1);
  EXPECT_EQ(desc.glyphCount, 224);
  FontGlyph* glyphs = nullptr;
  ASSERT_EQ(font->GetGlyphs(&glyphs), S_OK);
  EXPECT_EQ(glyphs['A' - 32].x, 33);

  IFTexture* texture = ItemAs<IFTexture>(transfer, 1, IID_IFTexture);
  ASSERT_NE(texture, nullptr);
  TextureDesc t;
  texture->GetDesc(&t);
  EXPECT_EQ(t.width, 256);
  EXPECT_EQ(t.height, 4);
  EXPECT_EQ(t.format, FILE_TEXTURE_ALPHA);
  uint8_t* plane = nullptr;
  ASSERT_EQ(texture->GetData(0, &plane), S_OK);
  // When the renderer supports the alpha format, the texture is the font bitmap alone, copied byte
  // for byte.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(plane[i], i);
}

TEST_F(KftTest, WhiteColourAndAlphaPlaneOtherwise) {
  StubRenderer without(S_FALSE);
  // A renderer that answers S_FALSE and no renderer at all give the same result: a white colour
  // plane of 4*2*3 = 24 bytes plus the bitmap as the alpha plane.
  for (StubRenderer* r : {&without, static_cast<StubRenderer*>(nullptr)}) {
    core.renderer = r;
    ASSERT_EQ(Load(Kft(4, 2, kVersion1)), S_OK);
    IFTexture* texture = ItemAs<IFTexture>(transfer, 1, IID_IFTexture);
    TextureDesc t;
    texture->GetDesc(&t);
    EXPECT_EQ(t.format, FILE_TEXTURE_RGB_ALPHA);
    uint8_t* colour = nullptr;
    uint8_t* alpha = nullptr;
    ASSERT_EQ(texture->GetData(0, &colour), S_OK);
    ASSERT_EQ(texture->GetData(1, &alpha), S_OK);
    EXPECT_EQ(std::vector<uint8_t>(colour, colour + 24), std::vector<uint8_t>(24, 255));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(alpha[i], i);
    transfer->Release();
    transfer = nullptr;
  }
  EXPECT_EQ(without.refs, 1);
  // A reader with no logger and no core still loads, taking the no-renderer path.
  C_KFT_FileFormat* coreless = new C_KFT_FileFormat(nullptr, nullptr);
  MemoryFile file(Kft(1, 1, kVersion1), "f.kft");
  ASSERT_EQ(coreless->Load(&file, &transfer), S_OK);
  coreless->Release();
}

TEST_F(KftTest, OnlyTheFirstByteIsTheVersion) {
  const uint8_t accepted[4] = {1, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Load(Kft(2, 2, accepted)), S_OK);
  transfer->Release();
  transfer = nullptr;
  const uint8_t refused[4] = {2, 0, 0, 0};
  EXPECT_EQ(Load(Kft(2, 2, refused)), E_FAIL);
  EXPECT_EQ(logger.records, (std::vector<LogRecord>{{"KFT Font Loader: Incorrect font version!", LOG_ERROR}}));
}

// The header is 3596 = 12 + 224 * 16 bytes. 3595 cuts inside it and 3596 leaves no bitmap. In
// "product overflows", 65536 * 65536 wraps to 0 in 32 bits. In "product above the data", a 1x1
// font has 1 bitmap byte, plus 9998 extra makes 9999, one below the 10000 claimed.
TEST_F(KftTest, UnusableHeadersFailWithoutReadingPastTheData) {
  const std::string good = Kft(4, 4, kVersion1);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"shorter than the header", good.substr(0, 3595)},
      {"header without bitmap", good.substr(0, 3596)},
      {"bitmap cut short", good.substr(0, good.size() - 1)},
      {"zero width", Kft(0, 4, kVersion1)},
      {"negative height", Kft(4, -4, kVersion1)},
      {"product overflows 32 bits", ClaimedSize(65536, 65536, 400)},
      {"product above the data", ClaimedSize(100, 100, 9998)},
      {"side above 16384", Kft(16385, 1, kVersion1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.bytes), E_FAIL) << c.what;
    EXPECT_EQ(transfer, nullptr) << c.what;
  }
  // Header and size failures are refused without writing to the log.
  EXPECT_TRUE(logger.records.empty());
}

// Text is drawn from the glyph rectangles: one that leaves the bitmap is a damaged file. The
// hostile file's first glyph sits at x = INT32_MAX, where the renderer's x + width overflowed.
TEST_F(KftTest, GlyphRectanglesOutsideTheBitmapAreRefused) {
  std::ifstream in(KVR_FF_HOSTILE "/kft_glyph_x_intmax.kft", std::ios::binary);
  const std::string hostile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is checked first, so a missing or wrong file fails here rather than being loaded.
  ASSERT_EQ(hostile.size(), 3612u);
  EXPECT_EQ(Load(hostile), E_FAIL);
  EXPECT_EQ(transfer, nullptr);
  EXPECT_EQ(logger.records,
            (std::vector<LogRecord>{{"KFT Font Loader: Glyph of character 32 lies outside the bitmap!", LOG_ERROR}}));

  // Glyph 33 ('A') at 8 x 4 in an 8 x 8 bitmap: the edges touch, one texel more is outside.
  const std::string good = Kft(8, 8, kVersion1);
  // Each glyph record is four int32 values (x, y, width, height), 16 bytes, after the 12-byte
  // header.
  const size_t a = 12 + 33 * 16;
  // x + width may equal the bitmap width, and likewise y + height, but not exceed it; 1 +
  // INT32_MAX overflows 32 bits and is still refused.
  const struct {
    const char* what;
    int32_t x, y, width, height;
    bool ok;
  } cases[] = {
      {"touching the right and bottom edges", 4, 4, 4, 4, true},
      {"empty glyph at the corner", 8, 8, 0, 0, true},
      {"one texel past the right edge", 5, 0, 4, 1, false},
      {"one texel past the bottom edge", 0, 5, 1, 4, false},
      {"negative x", -1, 0, 1, 1, false},
      {"negative height", 0, 0, 1, -1, false},
      {"width reaching past INT32_MAX", 1, 0, INT32_MAX, 1, false},
  };
  for (const auto& c : cases) {
    logger.records.clear();
    std::string bytes = good;
    const int32_t rect[4] = {c.x, c.y, c.width, c.height};
    std::memcpy(&bytes[a], rect, sizeof rect);
    EXPECT_EQ(Load(bytes), c.ok ? S_OK : E_FAIL) << c.what;
    EXPECT_EQ(logger.records.size(), c.ok ? 0u : 1u) << c.what;
    if (transfer) transfer->Release();
    transfer = nullptr;
  }
}

// The name is the file's name cut to 63 characters.
TEST_F(KftTest, NamesAreTheFilesNameCutTo63) {
  ASSERT_EQ(Load(Kft(1, 1, kVersion1), std::string(100, 'n')), S_OK);
  FontDesc desc;
  ItemAs<IFBitmapFont>(transfer, 0, IID_IFBitmapFont)->GetDesc(&desc);
  EXPECT_EQ(std::string(desc.name), std::string(63, 'n'));
  transfer->Release();
  transfer = nullptr;

  TempDir dir;
  // The entry is stored as "DrunkC_18.KFT" and opened in lower case; the font takes the archive's
  // stored spelling, not the spelling used to open it.
  ASSERT_TRUE(WriteZip(dir.Path("t.zip"), {{"DrunkC_18.KFT", Kft(3, 3, kVersion1), true}}));
  C_ZIP_FileSystem* zip = new C_ZIP_FileSystem(&logger);
  IFile* file = nullptr;
  ASSERT_EQ(zip->Open((dir.Path("t.zip") + ";drunkc_18.kft").c_str(), FILE_MODE_READ, &file), S_OK);
  ASSERT_EQ(LoadFile(file), S_OK);
  file->Release();
  delete zip;
  ItemAs<IFBitmapFont>(transfer, 0, IID_IFBitmapFont)->GetDesc(&desc);
  EXPECT_STREQ(desc.name, "DrunkC_18.KFT");
}

}  // namespace
