// The game's images as the game needs them: sizes, RGBA PNGs with real transparency where the
// picture has a background, two baseline JPEGs, the button as three stacked cells; and the
// flat-colour test variants holding exactly the colours they list.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

#include <fstream>
#include <map>
#include <sstream>

#include "test_files.h"

namespace {

// Pixels are stored row-major with 4 bytes each, so At(2, 1) in a 10-wide image points at byte (1
// * 10 + 2) * 4 = 48. Neither accessor checks bounds, so callers keep x and y inside width and
// height.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
  uint8_t Alpha(int x, int y) const { return At(x, y)[3]; }
};

// Asking stb_image for 4 channels gives RGBA whatever the file stores. comp receives the file's
// own channel count and is not used. A decode failure returns an Image of width 0 with no pixels.
Image Decode(const std::vector<uint8_t>& bytes) {
  Image img;
  int comp = 0;
  stbi_uc* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &img.width, &img.height, &comp, 4);
  if (!px) return Image{};
  img.rgba.assign(px, px + size_t(img.width) * img.height * 4);
  stbi_image_free(px);
  return img;
}

// alpha picks the check in PngsAreRgbaAtTheirDrawnSizesWithRealAlpha. A kCutOut image needs both
// clear and fully opaque pixels. A kSemiOpaque image needs clear pixels but no fully opaque one. A
// kOpaque image must be opaque everywhere.
struct Entry {
  const char* name;
  int width, height;
  enum Alpha { kCutOut, kSemiOpaque, kOpaque } alpha;
};

// The sizes the game draws each image at.
const Entry kPngs[] = {
    {"cursor.png", 64, 69, Entry::kCutOut},    {"cloud.png", 300, 200, Entry::kSemiOpaque},
    {"button.png", 170, 105, Entry::kCutOut},  {"grass.png", 900, 520, Entry::kCutOut},
    {"fufl_sumka.png", 200, 210, Entry::kCutOut}, {"hvos.png", 64, 79, Entry::kCutOut},
    {"penek.png", 128, 134, Entry::kCutOut},   {"tree.png", 152, 256, Entry::kCutOut},
    {"apple.png", 64, 79, Entry::kCutOut},     {"ball.png", 32, 28, Entry::kCutOut},
    {"fufl.png", 74, 100, Entry::kCutOut},     {"flower1.png", 131, 256, Entry::kCutOut},
    {"flower2.png", 122, 256, Entry::kCutOut}, {"golud.png", 64, 79, Entry::kCutOut},
    {"marrow.png", 64, 79, Entry::kCutOut},    {"planka.png", 128, 15, Entry::kOpaque},
};
// Both JPEGs are marked kOpaque, but only the PNG test reads alpha, so this value is never checked
// here.
const Entry kJpegs[] = {{"bg2.jpg", 200, 200, Entry::kOpaque}, {"bg.jpg", 800, 600, Entry::kOpaque}};

TEST(GameImages, PngsAreRgbaAtTheirDrawnSizesWithRealAlpha) {
  for (const Entry& e : kPngs) {
    SCOPED_TRACE(e.name);
    const std::vector<uint8_t> bytes = tools_test::ReadFile(tools_test::DataPath(e.name));
    // A PNG is an 8-byte signature plus a 4-byte length, the "IHDR" tag and 13 data bytes, which
    // puts the header tag at 12..15. The header's CRC comes next, so a file must be longer than 33
    // bytes to hold it.
    ASSERT_GT(bytes.size(), 33u);
    ASSERT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    // The header data starts at 16, with width at 16..19 and height at 20..23, so byte 24 is the
    // bit depth and byte 25 the colour type.
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 6) << "colour type RGBA";
    const Image img = Decode(bytes);
    ASSERT_EQ(img.width, e.width);
    ASSERT_EQ(img.height, e.height);
    int transparent = 0, opaque = 0, maxAlpha = 0;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        const int a = img.Alpha(x, y);
        transparent += a == 0;
        opaque += a == 255;
        maxAlpha = std::max(maxAlpha, a);
      }
    }
    // total / 20 is 5%: the 64 x 69 cursor has 4416 pixels, so it needs more than 220 clear pixels
    // and more than 220 opaque ones.
    const int total = img.width * img.height;
    switch (e.alpha) {
      case Entry::kCutOut:
        EXPECT_GT(transparent, total / 20);
        EXPECT_GT(opaque, total / 20);
        EXPECT_EQ(img.Alpha(0, 0), 0) << "top-left corner is background";
        break;
      case Entry::kSemiOpaque:
        EXPECT_GT(transparent, total / 20);
        EXPECT_GT(maxAlpha, 150);
        EXPECT_LT(maxAlpha, 255);
        break;
      case Entry::kOpaque:
        EXPECT_EQ(opaque, total);
        break;
    }
  }
}

// Walks the JPEG segments from offset 2, just after the SOI marker. Each big-endian length counts
// its own two bytes, hence i += 2 + length. The walk stops at start of scan, at a byte that is not
// 0xFF, or when fewer than 4 bytes remain. The result is true only when the file opens with FF D8
// and a baseline frame header (0xC0) came before any other frame type.
bool IsBaselineJpeg(const std::vector<uint8_t>& b) {
  bool baseline = false;
  for (size_t i = 2; i + 4 <= b.size() && b[i] == 0xFF;) {
    const uint8_t marker = b[i + 1];
    if (marker == 0xDA) break;  // start of scan: the frame header came before
    // 0xC1..0xCF are the other frame types, such as progressive or lossless. 0xC4 (Huffman
    // tables), 0xC8 and 0xCC (arithmetic conditioning) share that range but are not frames.
    if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return false;
    if (marker == 0xC0) baseline = true;
    i += 2 + ((b[i + 2] << 8) | b[i + 3]);
  }
  return b.size() > 2 && b[0] == 0xFF && b[1] == 0xD8 && baseline;
}

TEST(GameImages, JpegsAreBaselineAtTheirDrawnSizes) {
  for (const Entry& e : kJpegs) {
    SCOPED_TRACE(e.name);
    const std::vector<uint8_t> bytes = tools_test::ReadFile(tools_test::DataPath(e.name));
    EXPECT_TRUE(IsBaselineJpeg(bytes));
    const Image img = Decode(bytes);
    EXPECT_EQ(img.width, e.width);
    EXPECT_EQ(img.height, e.height);
  }
}

// These ASSERTs stop the test before the fixed coordinates below could read outside a wrongly
// sized image.
TEST(GameImages, PicturesKeepWhatTheGameDrawsThemFor) {
  const Image cursor = Decode(tools_test::ReadFile(tools_test::DataPath("cursor.png")));
  const Image grass = Decode(tools_test::ReadFile(tools_test::DataPath("grass.png")));
  const Image button = Decode(tools_test::ReadFile(tools_test::DataPath("button.png")));
  ASSERT_EQ(cursor.width, 64);
  ASSERT_EQ(grass.width, 900);
  ASSERT_EQ(button.height, 105);
  // The arrow's tip is the hot spot at (8, 8): the game draws the cursor at the mouse minus 8.
  EXPECT_GT(cursor.Alpha(8, 8), 128);
  // The pixels just left of and just above the tip must be clear, so the arrow really starts at
  // (8, 8).
  EXPECT_EQ(cursor.Alpha(7, 4), 0);
  EXPECT_EQ(cursor.Alpha(4, 7), 0);
  EXPECT_EQ(cursor.Alpha(63, 68), 0);
  // Grass: clear at the top, solid along the bottom edge.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < grass.width; ++x) ASSERT_EQ(grass.Alpha(x, y), 0) << x << "," << y;
  // Row 519 is the last of the 520 rows, sampled every tenth column.
  for (int x = 0; x < grass.width; x += 10) EXPECT_EQ(grass.Alpha(x, 519), 255) << x;
  // Button: three opaque faces of 35 rows, each a different colour (normal, hover, pressed).
  const uint8_t* faces[3];
  // Each face is sampled at the centre column (170 / 2 = 85) and its middle row 35 * i + 17, while
  // its top-left pixel must be clear.
  for (int i = 0; i < 3; ++i) {
    faces[i] = button.At(85, 35 * i + 17);
    EXPECT_EQ(faces[i][3], 255) << "cell " << i;
    EXPECT_EQ(button.Alpha(0, 35 * i), 0) << "corner of cell " << i;
  }
  // Only RGB is compared, and only neighbouring faces, so the normal and pressed faces may share a
  // colour.
  EXPECT_NE(std::vector<uint8_t>(faces[0], faces[0] + 3), std::vector<uint8_t>(faces[1], faces[1] + 3));
  EXPECT_NE(std::vector<uint8_t>(faces[1], faces[1] + 3), std::vector<uint8_t>(faces[2], faces[2] + 3));
}

// Flat variants: every image (every button cell) is the opaque colour that flat_colours.txt
// lists for it; bg2.jpg is white, so a tinted tile shows the tint itself.
TEST(FlatImages, EveryCellIsItsListedColour) {
  // Each line reads "name cell r g b a". Blank lines and lines starting with '#' are skipped.
  std::ifstream list(tools_test::FlatDataPath("flat_colours.txt"));
  ASSERT_TRUE(list) << "no flat_colours.txt";
  std::map<std::string, std::vector<std::vector<int>>> cells;
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string name;
    int cell, r, g, b, a;
    ASSERT_TRUE(in >> name >> cell >> r >> g >> b >> a) << line;
    // cells[name] creates the list on first use. Cell indices must arrive in order 0, 1, 2 for
    // each name, or the test stops.
    ASSERT_EQ(size_t(cell), cells[name].size()) << line;
    cells[name].push_back({r, g, b, a});
  }
  // 18 names cover the 16 PNGs and the 2 JPEGs.
  ASSERT_EQ(cells.size(), 18u);
  EXPECT_EQ(cells["bg2.jpg"], (std::vector<std::vector<int>>{{255, 255, 255, 255}}));
  EXPECT_EQ(cells["button.png"].size(), 3u);
  for (const auto& [name, colours] : cells) {
    SCOPED_TRACE(name);
    const Image img = Decode(tools_test::ReadFile(tools_test::FlatDataPath(name)));
    ASSERT_GT(img.width, 0);
    // Cells are stacked vertically, so button.png's 105 rows give three cells of 35. An image with
    // a single colour is one cell covering its full height.
    const int cellHeight = img.height / int(colours.size());
    // JPEG is lossy, so it may drift 2 per channel, while PNGs must match exactly.
    const int tolerance = name.find(".jpg") != std::string::npos ? 2 : 0;
    for (int y = 0; y < img.height; y += 3) {
      for (int x = 0; x < img.width; x += 3) {
        // Rows past the last whole cell, when the height does not divide evenly, are clamped to
        // the last colour.
        const std::vector<int>& want = colours[size_t(std::min(y / cellHeight, int(colours.size()) - 1))];
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(img.At(x, y)[c], want[c], tolerance) << x << "," << y;
      }
    }
  }
}

}  // namespace
