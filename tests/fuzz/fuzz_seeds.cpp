// fuzz_seeds <dir>: writes small images of every file type the D3DX layer reads into <dir>, as
// seeds for d3dx9_fuzz_image beside the data set's own pictures: PNG, BMP, TGA (plain and RLE),
// JPEG, Radiance HDR (flat and run-length scanlines), DDS (32-bit and DXT1 with mips), PFM, PPM.
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The write callback handed to stb: it appends each chunk the writer emits to the Bytes passed as
// context, so a whole image collects in memory before any file is written.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// True only when every byte went out and the close succeeded; fclose runs even after a short
// write, so the file is never left open.
bool Save(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Stores v little-endian at byte offset `at`; the vector must already hold at + 4 bytes, which is
// why Dds sizes it to 128 first.
void Put32(Bytes* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A DDS header for a 4x4 image with `mips` levels and the pixel format given; data follows.
Bytes Dds(uint32_t pfFlags, uint32_t fourcc, uint32_t bits, uint32_t mips, size_t dataBytes) {
  // The 4-byte magic followed by the 124-byte header; offsets 12 and 16 take height and width, 28
  // the level count, 76 onward the pixel format.
  Bytes f(128, 0);
  std::memcpy(f.data(), "DDS ", 4);
  Put32(&f, 4, 124);
  // The mip count flag is set only when there is more than one level.
  Put32(&f, 8, 0x1007 | (mips > 1 ? 0x20000 : 0));
  Put32(&f, 12, 4);
  Put32(&f, 16, 4);
  Put32(&f, 28, mips);
  Put32(&f, 76, 32);
  Put32(&f, 80, pfFlags);
  Put32(&f, 84, fourcc);
  Put32(&f, 88, bits);
  // Channel masks only for an uncompressed format: red, green, blue, then alpha.
  if (!fourcc) {
    Put32(&f, 92, 0xFF0000);
    Put32(&f, 96, 0xFF00);
    Put32(&f, 100, 0xFF);
    Put32(&f, 104, 0xFF000000u);
  }
  // The payload is i * 37 kept to its low byte, so it is not flat: byte 7 gives 259, stored as 3.
  for (size_t i = 0; i < dataBytes; ++i) f.push_back(static_cast<uint8_t>(i * 37));
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <dir>\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Sized for the largest image, 16 x 2: 128 bytes of RGBA and 96 floats of RGB; the 4 x 4 images
  // read only the start.
  uint8_t rgba[16 * 2 * 4];
  float rgb[16 * 2 * 3];
  for (int i = 0; i < 16 * 2 * 4; ++i) rgba[i] = static_cast<uint8_t>(i * 29);
  for (int i = 0; i < 16 * 2 * 3; ++i) rgb[i] = static_cast<float>(i % 5) * 0.5f;
  std::vector<std::pair<std::string, Bytes>> seeds;
  auto written = [&](const char* name, auto write) {
    Bytes b;
    write(&b);
    seeds.emplace_back(name, b);
  };
  written("rgba.png", [&](Bytes* b) { stbi_write_png_to_func(Append, b, 4, 4, 4, rgba, 0); });
  written("rgb.bmp", [&](Bytes* b) { stbi_write_bmp_to_func(Append, b, 4, 4, 3, rgba); });
  written("plain.tga", [&](Bytes* b) {
    // The RLE switch is a global of stb's that persists between writes, so each TGA sets it before
    // writing.
    stbi_write_tga_with_rle = 0;
    stbi_write_tga_to_func(Append, b, 4, 4, 4, rgba);
  });
  written("rle.tga", [&](Bytes* b) {
    stbi_write_tga_with_rle = 1;
    stbi_write_tga_to_func(Append, b, 16, 2, 3, rgba);
  });
  written("small.jpg", [&](Bytes* b) { stbi_write_jpg_to_func(Append, b, 16, 2, 3, rgba, 90); });
  // stb writes run-length scanlines only for widths of at least 8, so width 4 gives flat scanlines
  // and width 16 (next line) runs.
  written("flat.hdr", [&](Bytes* b) { stbi_write_hdr_to_func(Append, b, 4, 2, 3, rgb); });
  written("runs.hdr", [&](Bytes* b) { stbi_write_hdr_to_func(Append, b, 16, 2, 3, rgb); });
  // A single 4 x 4 level of 32-bit pixels: 4 * 4 * 4 = 64 bytes.
  seeds.emplace_back("argb.dds", Dds(0x41, 0, 32, 1, 64));
  // Three DXT1 levels, 4 x 4, 2 x 2 and 1 x 1, each one 8-byte block: 24 bytes.
  seeds.emplace_back("dxt1.dds", Dds(0x4, 0x31545844, 0, 3, 24));
  // Colour PFM, 2 x 1; the negative scale marks little-endian data, and 24 bytes hold 2 pixels of
  // 3 four-byte floats.
  Bytes pfm = Text("PF\n2 1\n-1.0\n");
  pfm.resize(pfm.size() + 24, 0x3F);
  seeds.emplace_back("colour.pfm", pfm);
  // Greyscale PFM, 1 x 1; the positive scale marks big-endian data, four bytes for its one float.
  seeds.emplace_back("grey.pfm", Text("Pf\n1 1\n1.0\n\x40\x49\x0F\xDB"));
  // A comment line between magic and size; six bytes of data give the two RGB pixels at maxval
  // 255.
  seeds.emplace_back("binary.ppm", Text("P6\n# comment\n2 1\n255\nabcdef"));
  seeds.emplace_back("text.ppm", Text("P3 2 1 15\n1 2 3 4 5 6\n"));
  bool ok = true;
  // Save stands first in the && so that every seed is written even after one has failed.
  for (const auto& [name, bytes] : seeds) ok = Save(dir + "/" + name, bytes) && ok;
  return ok ? 0 : 1;
}
