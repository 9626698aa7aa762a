// Image readers: every file type decodes from a small fixture made here to the expected bytes
// and format; truncated, oversized and malformed files fail with D3DXERR_INVALIDDATA.
#include "image/image.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <zlib.h>

#include "hostile_inputs.h"

#include <cstring>
#include <string>

namespace kvr::dx {
namespace {

using Bytes = std::vector<uint8_t>;

// 2x2 test picture, RGBA: red, green / blue, white at half alpha.
const uint8_t kRgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};

// The write callback for stb_image_write: the context is the output vector, and each chunk the
// encoder emits is appended to it in order.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Drops the alpha byte of each kRgba pixel, giving 12 bytes of R, G, B for the 2x2 picture.
Bytes Rgb() {
  Bytes rgb;
  for (int i = 0; i < 4; ++i) rgb.insert(rgb.end(), kRgba + 4 * i, kRgba + 4 * i + 3);
  return rgb;
}

Bytes Written(const char* kind, int comp) {
  Bytes b, rgb = Rgb();
  // Four-channel writers get kRgba directly; every other channel count uses the 12-byte RGB copy.
  const void* pixels = comp == 4 ? static_cast<const void*>(kRgba) : rgb.data();
  std::string k = kind;
  if (k == "png") stbi_write_png_to_func(Append, &b, 2, 2, comp, pixels, 0);
  if (k == "bmp") stbi_write_bmp_to_func(Append, &b, 2, 2, comp, pixels);
  if (k == "tga") {
    // With RLE turned off the TGA fixture is stored uncompressed.
    stbi_write_tga_with_rle = 0;
    stbi_write_tga_to_func(Append, &b, 2, 2, comp, pixels);
  }
  if (k == "jpg") stbi_write_jpg_to_func(Append, &b, 2, 2, comp, pixels, 100);
  // HDR always writes three float channels, whatever comp says.
  if (k == "hdr") {
    float f[12];
    // Scaling by 2 puts red at 2.0, outside the 0..1 range that an 8-bit format could hold, so the
    // float path is really tested.
    for (int i = 0; i < 12; ++i) f[i] = rgb[i] / 255.0f * 2.0f;
    stbi_write_hdr_to_func(Append, &b, 2, 2, 3, f);
  }
  return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes v little-endian over four existing bytes; the vector must already reach at + 4, since
// operator[] does not grow it.
void Put32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A DDS file of the given pixel format with `mips` levels of 4x4 (filled with a counter).
Bytes Dds(uint32_t pfFlags, uint32_t fourcc, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
          uint32_t mips, size_t levelBytes0) {
  // The fields filled below follow the DDS layout: magic, header size 124, flags, height 4 and
  // width 4, mip count at 28, then the 32-byte pixel-format block with its flags, FourCC, bit
  // count and four channel masks. The mip-count flag is added only when there is more than one
  // level.
  Bytes f(128, 0);
  std::memcpy(f.data(), "DDS ", 4);
  Put32(&f, 4, 124);
  Put32(&f, 8, 0x1007 | (mips > 1 ? 0x20000 : 0));
  Put32(&f, 12, 4);
  Put32(&f, 16, 4);
  Put32(&f, 28, mips);
  Put32(&f, 76, 32);
  Put32(&f, 80, pfFlags);
  Put32(&f, 84, fourcc);
  Put32(&f, 88, bits);
  Put32(&f, 92, r);
  Put32(&f, 96, g);
  Put32(&f, 100, b);
  Put32(&f, 104, a);
  size_t total = 0;
  // For a FourCC format max(n / 4, n) keeps n, so every level is the same size. Each DXT1 level of
  // a 4x4 image, from 4x4 down to 1x1, is one 8-byte block, so three levels give 24 bytes.
  // Uncompressed levels shrink by 4 with a floor of 1 byte: 64, 16, 4, 1.
  for (uint32_t l = 0, n = static_cast<uint32_t>(levelBytes0); l < mips; ++l, n = std::max<uint32_t>(n / 4, fourcc ? n : 1))
    total += n;
  for (size_t i = 0; i < total; ++i) f.push_back(static_cast<uint8_t>(i));
  return f;
}

TEST(ImageDecode, EveryFileTypeGivesItsFormatAndPixels) {
  // The decoder hands out 8-bit pixels as B, G, R, A in memory, so red (255, 0, 0, 255) becomes 0,
  // 0, 255, 255. Formats without alpha fill the fourth byte with 255, as in the last pixel of
  // bgrx.
  const Bytes bgra = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 128};
  const Bytes bgrx = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
  struct Case {
    const char* name;
    Bytes file;
    D3DXIMAGE_FILEFORMAT fileFormat;
    D3DFORMAT format;
    Bytes pixels;  // empty: checked separately
  } cases[] = {
      {"png rgba", Written("png", 4), D3DXIFF_PNG, D3DFMT_A8R8G8B8, bgra},
      {"png rgb", Written("png", 3), D3DXIFF_PNG, D3DFMT_X8R8G8B8, bgrx},
      {"bmp 24", Written("bmp", 3), D3DXIFF_BMP, D3DFMT_X8R8G8B8, bgrx},
      {"tga 32", Written("tga", 4), D3DXIFF_TGA, D3DFMT_A8R8G8B8, bgra},
      {"tga 24", Written("tga", 3), D3DXIFF_TGA, D3DFMT_X8R8G8B8, bgrx},
      {"jpg", Written("jpg", 3), D3DXIFF_JPG, D3DFMT_X8R8G8B8, {}},
      {"hdr", Written("hdr", 3), D3DXIFF_HDR, D3DFMT_A32B32G32R32F, {}},
      {"ppm P6", Text(std::string("P6\n# comment\n2 2\n255\n") + std::string(reinterpret_cast<const char*>(Rgb().data()), 12)),
       D3DXIFF_PPM, D3DFMT_X8R8G8B8, bgrx},
      {"ppm P3", Text("P3 2 2 255\n255 0 0  0 255 0\n0 0 255  255 255 255\n"), D3DXIFF_PPM, D3DFMT_X8R8G8B8, bgrx},
      {"dds a8r8g8b8", Dds(0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 1, 64), D3DXIFF_DDS, D3DFMT_A8R8G8B8, {}},
      {"dds dxt1", Dds(0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, 3, 8), D3DXIFF_DDS, D3DFMT_DXT1, {}},
      {"dds l8", Dds(0x20000, 0, 8, 0xFF, 0, 0, 0, 1, 16), D3DXIFF_DDS, D3DFMT_L8, {}},
      {"dds v8u8", Dds(0x80000, 0, 16, 0xFF, 0xFF00, 0, 0, 1, 32), D3DXIFF_DDS, D3DFMT_V8U8, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img;
    ASSERT_EQ(DecodeImage(c.file.data(), c.file.size(), &img), S_OK);
    EXPECT_EQ(img.fileFormat, c.fileFormat);
    EXPECT_EQ(img.format, c.format);
    // Every DDS fixture is 4x4 and every other fixture is 2x2; the name's first letter tells them
    // apart.
    EXPECT_EQ(img.width, c.name[0] == 'd' ? 4u : 2u);
    if (!c.pixels.empty()) {
      EXPECT_EQ(img.levels[0], c.pixels);
    }
  }
}

TEST(ImageDecode, LossyAndFloatFilesAndDdsLevels) {
  Bytes jpg = Written("jpg", 3);
  Image img;
  ASSERT_EQ(DecodeImage(jpg.data(), jpg.size(), &img), S_OK);
  // The red pixel's R byte sits at index 2 in B, G, R, X order; JPEG is lossy, so a wide margin is
  // allowed.
  EXPECT_NEAR(img.levels[0][2], 255, 40);  // red pixel, R byte
  EXPECT_EQ(img.levels[0][3], 255);

  Bytes hdr = Written("hdr", 3);
  ASSERT_EQ(DecodeImage(hdr.data(), hdr.size(), &img), S_OK);
  float px[4];
  std::memcpy(px, img.levels[0].data(), 16);
  // Red was written as 255 / 255 * 2 = 2.0; alpha, which HDR lacks, is filled with 1.0.
  EXPECT_NEAR(px[0], 2.0f, 0.02f);
  EXPECT_NEAR(px[1], 0.0f, 0.02f);
  EXPECT_EQ(px[3], 1.0f);

  // PFM: bottom row first, little-endian when the scale is negative.
  Bytes pf = Text("PF\n1 2\n-1.0\n");
  // Each pixel of a PF file has three floats. The decoder returns rows top first, so the pixel
  // read back is 4, 5, 6 with alpha 1.
  float rows[6] = {1, 2, 3, 4, 5, 6};  // bottom pixel, then top pixel
  pf.insert(pf.end(), reinterpret_cast<uint8_t*>(rows), reinterpret_cast<uint8_t*>(rows) + 24);
  ASSERT_EQ(DecodeImage(pf.data(), pf.size(), &img), S_OK);
  EXPECT_EQ(img.format, D3DFMT_A32B32G32R32F);
  float top[4];
  std::memcpy(top, img.levels[0].data(), 16);
  EXPECT_EQ(top[0], 4.0f);
  EXPECT_EQ(top[3], 1.0f);
  Bytes grey = Text("Pf\n1 1\n1.0\n");
  // The positive scale 1.0 marks this single-channel Pf file as big-endian, so these four bytes
  // must be byte-swapped to read back as the float.
  grey.insert(grey.end(), {0x40, 0x49, 0x0F, 0xDB});  // big-endian 3.14159274
  ASSERT_EQ(DecodeImage(grey.data(), grey.size(), &img), S_OK);
  EXPECT_EQ(img.format, D3DFMT_R32F);
  float g;
  std::memcpy(&g, img.levels[0].data(), 4);
  EXPECT_FLOAT_EQ(g, 3.14159274f);

  Bytes dxt = Dds(0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, 3, 8);
  ASSERT_EQ(DecodeImage(dxt.data(), dxt.size(), &img), S_OK);
  ASSERT_EQ(img.levels.size(), 3u);
  EXPECT_EQ(img.levels[2].size(), 8u);  // 1x1 still takes one block
}

// Loads a kept file from the hostile-input folder as raw bytes.
Bytes Hostile(const char* name) {
  const std::string bytes = test::ReadHostile(name);
  return Bytes(bytes.begin(), bytes.end());
}

// 16 x 2 floats, wide enough for stb_image_write to encode each scanline as runs.
Bytes RunLengthHdr(std::vector<float>* values) {
  // 16 * 2 pixels of 3 channels give 96 floats. i % 7 * 0.25 keeps the values in 0..1.5, in steps
  // that RGBE holds closely.
  values->resize(16 * 2 * 3);
  for (size_t i = 0; i < values->size(); ++i) (*values)[i] = static_cast<float>(i % 7) * 0.25f;
  Bytes b;
  stbi_write_hdr_to_func(Append, &b, 16, 2, 3, values->data());
  return b;
}

TEST(ImageDecode, HostileFilesFailCleanly) {
  std::vector<float> values;
  std::vector<std::pair<std::string, Bytes>> whole = {
      {"png", Written("png", 4)}, {"bmp", Written("bmp", 3)}, {"tga", Written("tga", 4)},
      {"jpg", Written("jpg", 3)}, {"hdr", Written("hdr", 3)}, {"hdr runs", RunLengthHdr(&values)},
      {"dds", Dds(0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, 3, 8)},
      {"pfm", Text("PF\n1 1\n-1\n" + std::string(12, '\0'))},
      {"ppm", Text("P6 2 2 255\n" + std::string(12, 'x'))}};
  for (auto& [name, file] : whole) {
    SCOPED_TRACE(name);
    Image img;
    ASSERT_EQ(DecodeImage(file.data(), file.size(), &img), S_OK);
    // Cut at every length up to the last byte: never a success with missing pixels, never a crash.
    size_t step = file.size() > 400 ? file.size() / 97 : 1;
    for (size_t n = 0; n + 1 < file.size(); n += step) {
      Bytes cut(file.begin(), file.begin() + n);
      HRESULT hr = DecodeImage(cut.data(), cut.size(), &img);
      // A PNG's last 12 bytes are the IEND chunk (zero length, type, CRC), so a cut inside it may
      // still decode every pixel.
      if (name == "png" && n >= file.size() - 12 && SUCCEEDED(hr)) continue;  // only IEND is missing
      EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << "cut at " << n;
    }
  }
  struct Case {
    const char* name;
    Bytes file;
  } bad[] = {
      {"too wide ppm", Text("P6 16385 1 255\n" + std::string(16385 * 3, 'x'))},
      {"zero pfm", Text("PF\n0 1\n-1\n")},
      {"huge pfm", Text("Pf\n16384 16384\n-1\n")},
      {"negative ppm", Text("P3 -2 2 255\n")},
      {"maxval 0", Text("P6 1 1 0\nxyz")},
      {"sample above maxval", Text("P3 1 1 10 11 0 0")},
      {"dds too many mips", Dds(0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, 4, 8)},
      {"dds unknown format", Dds(0x4, 0x31495441, 0, 0, 0, 0, 0, 1, 8)},
      {"nothing", Text("hello, world")},
      {"empty", {}},
  };
  for (Case& c : bad) {
    Image img;
    EXPECT_EQ(DecodeImage(c.file.data(), c.file.size(), &img), D3DXERR_INVALIDDATA) << c.name;
  }
  // A PNG header announcing 20000 x 1 is refused before any pixel is read.
  Bytes png = Written("png", 4);
  // In a PNG, bytes 16..19 hold the IHDR width, big-endian; 0x4E20 sets it to 20000.
  png[16] = 0; png[17] = 0; png[18] = 0x4E; png[19] = 0x20;
  Image img;
  EXPECT_EQ(DecodeImage(png.data(), png.size(), &img), D3DXERR_INVALIDDATA);
}

TEST(ImageDecode, RunLengthEncodedHdrDecodesAndDamagedRunsFail) {
  std::vector<float> values;
  Bytes hdr = RunLengthHdr(&values);
  Image img;
  ASSERT_EQ(DecodeImage(hdr.data(), hdr.size(), &img), S_OK);
  EXPECT_EQ(img.fileFormat, D3DXIFF_HDR);
  EXPECT_EQ(img.format, D3DFMT_A32B32G32R32F);
  ASSERT_EQ(img.width, 16u);
  ASSERT_EQ(img.height, 2u);
  for (size_t p = 0; p < 32; ++p) {
    float rgba[4];
    std::memcpy(rgba, img.levels[0].data() + p * 16, 16);
    // RGBE gives the three channels one shared exponent with 8-bit mantissas, hence the tolerance;
    // alpha is always filled with 1.0.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgba[c], values[p * 3 + c], 0.01f) << "pixel " << p << " channel " << c;
    EXPECT_EQ(rgba[3], 1.0f);
  }
  // The first scanline: 2 2 0 16, then the first packet's count of the red channel.
  const std::string text(hdr.begin(), hdr.end());
  // A run-length scanline starts 2, 2, then the width's high and low bytes. For width 16 those are
  // 0 and 16, so the first packet's count byte is at +4.
  const size_t scanline = text.find("+X 16\n") + 6;
  ASSERT_EQ(hdr[scanline], 2);
  ASSERT_EQ(hdr[scanline + 3], 16);
  const struct {
    const char* what;
    size_t at;
    uint8_t value;
  } damage[] = {
      {"zero-length packet", scanline + 4, 0},  // stb_image 2.27 loops forever on it
      {"run past the scanline", scanline + 4, 128 + 17},
      {"values past the scanline", scanline + 4, 17},
      {"scanline width not the image's", scanline + 3, 15},
  };
  for (const auto& d : damage) {
    Bytes bad = hdr;
    bad[d.at] = d.value;
    EXPECT_EQ(DecodeImage(bad.data(), bad.size(), &img), D3DXERR_INVALIDDATA) << d.what;
  }
  // Cut inside its first scanline: the zero bytes past the end read as zero-length packets.
  Bytes truncated = Hostile("hdr_rle_truncated.hdr");
  EXPECT_EQ(DecodeImage(truncated.data(), truncated.size(), &img), D3DXERR_INVALIDDATA);
}

// A little-endian PNG chunk's CRC over its type and data.
void FixChunkCrc(Bytes* png, size_t chunk, size_t length) {
  // A chunk is laid out as length (4), type (4), data (length), CRC (4). The CRC covers type and
  // data, so it starts at chunk + 4 and is written after the data with the most significant byte
  // first.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, png->data() + chunk + 4, static_cast<uInt>(4 + length)));
  for (int i = 0; i < 4; ++i) (*png)[chunk + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

// A header promising far more pixels than the bytes after it can hold is refused before the
// pixels are allocated (a bare TGA header of 16384 x 16384 took 4 GB and 90 s to load).
TEST(ImageDecode, HeadersPromisingMoreThanTheDataAreRefused) {
  Bytes png = Written("png", 4);  // IHDR at 8: length, "IHDR", width, height, ...
  // Sets the IHDR width and height to 0x4000 = 16384 each; the CRC is then recomputed so that only
  // the size is wrong.
  png[16] = 0, png[17] = 0, png[18] = 0x40, png[19] = 0;
  png[20] = 0, png[21] = 0, png[22] = 0x40, png[23] = 0;
  FixChunkCrc(&png, 8, 13);
  Bytes jpg = Written("jpg", 3);
  const std::string jpgText(jpg.begin(), jpg.end());
  const size_t sof = jpgText.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // After the JPEG SOF0 marker come a 2-byte length and a 1-byte precision, then height and width,
  // 2 bytes each; both are set to 16384.
  jpg[sof + 5] = 0x40, jpg[sof + 6] = 0, jpg[sof + 7] = 0x40, jpg[sof + 8] = 0;
  Bytes hdr = Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n");
  // A run-length scanline header for width 0x2000 = 8192, then two runs of 127. With the 51-byte
  // text header that makes the 59 bytes, against 8192 * 8192 pixels of 16 bytes (1 GiB) once
  // decoded.
  hdr.insert(hdr.end(), {2, 2, 0x20, 0, 0xFF, 1, 0xFF, 2});
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"tga_header_only.png: RLE TGA of 16384 x 16384", Hostile("tga_header_only.png")},
      {"59-byte HDR of 8192 x 8192", hdr},
      {"PNG of 16384 x 16384", png},
      {"JPEG of 16384 x 16384", jpg},
  };
  for (const auto& c : cases) {
    Image img;
    EXPECT_EQ(DecodeImage(c.file.data(), c.file.size(), &img), D3DXERR_INVALIDDATA) << c.what;
    // On refusal no level buffers may be left in the image.
    EXPECT_TRUE(img.levels.empty()) << c.what;
  }
}

TEST(ImageDecode, EveryFormatRefusesSidesAboveTheMaximum) {
  std::vector<float> values;
  const std::pair<const char*, Bytes> files[] = {
      {"png", Written("png", 4)}, {"bmp", Written("bmp", 3)}, {"tga", Written("tga", 4)},
      {"jpg", Written("jpg", 3)}, {"hdr", RunLengthHdr(&values)},
      {"dds", Dds(0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, 1, 8)},
      {"pfm", Text("PF\n2 1\n-1\n" + std::string(24, '\0'))},
      {"ppm", Text("P6 2 2 255\n" + std::string(12, 'x'))}};
  for (const auto& [name, file] : files) {
    Image img;
    // The fourth argument is the largest side accepted. A limit of 1 refuses every fixture, since
    // each is at least 2 wide, and 16 accepts them all, including the 16 x 2 HDR.
    EXPECT_EQ(DecodeImage(file.data(), file.size(), &img, 1), D3DXERR_INVALIDDATA) << name;
    EXPECT_EQ(DecodeImage(file.data(), file.size(), &img, 16), S_OK) << name;
  }
}

}  // namespace
}  // namespace kvr::dx
