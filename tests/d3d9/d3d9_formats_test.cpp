// Every format the renderer names uploads in Direct3D's lock layout and samples as Direct3D 9
// samples it. Two texels per format, read through an A8R8G8B8 target.
#include <cstring>

#include "gl_fixture.h"

namespace {

using Formats = GlDevice;

// One format's two sample texels and the colours Direct3D 9 should produce for them in an A8R8G8B8
// target.
struct FormatCase {
  D3DFORMAT format;
  std::vector<uint8_t> texel0, texel1;  // lock-layout bytes; DXT: one whole block in texel0
  // Expected target pixels: for X8 formats alpha reads as FF whatever the padding byte holds, as
  // the 0x55 in the X8R8G8B8 case shows.
  D3DCOLOR expected0, expected1;
};

// Bytes exactly as listed, for formats whose lock layout is given byte by byte.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }
// Copies a value's in-memory bytes, so a packed 16- or 32-bit texel is laid out as the CPU stores
// it.
template <typename T>
std::vector<uint8_t> Of(T value) {
  std::vector<uint8_t> b(sizeof value);
  std::memcpy(b.data(), &value, sizeof value);
  return b;
}
// Four bytes per float, copied in order; used for R32F and A32B32G32R32F.
std::vector<uint8_t> Floats(std::initializer_list<float> f) {
  std::vector<uint8_t> b(f.size() * 4);
  std::memcpy(b.data(), f.begin(), b.size());
  return b;
}

// Colour block: red (c0) and blue (c1), texel 0 index 0, every other texel index 1.
const uint8_t kColorBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0x54, 0x55, 0x55, 0x55};

// A DXT1 texture of 4x4 texels is this single 8-byte colour block.
std::vector<uint8_t> Dxt1() { return std::vector<uint8_t>(kColorBlock, kColorBlock + 8); }
// DXT3 and DXT5 put 8 bytes of alpha before the same colour block, 16 bytes in all.
std::vector<uint8_t> Dxt3() {
  std::vector<uint8_t> b = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // texel 0 alpha 8, others 15
  b.insert(b.end(), kColorBlock, kColorBlock + 8);
  return b;
}
std::vector<uint8_t> Dxt5() {
  std::vector<uint8_t> b = {0xFF, 0x00, 0x01, 0, 0, 0, 0, 0};  // texel 0 index 1 (alpha 0), others 255
  b.insert(b.end(), kColorBlock, kColorBlock + 8);
  return b;
}

TEST_F(Formats, EachFormatSamplesAsDirect3D9) {
  // Missing channels are filled in: L8 copies 0x60 into red, green and blue with alpha FF, and
  // R16F and R32F read green and blue as 1, so 0.25 gives 0xFF40FFFF; A4R4G4B4 widens each nibble
  // by repeating it, so 0x8C48 becomes 0x88CC4488.
  const FormatCase cases[] = {
      {D3DFMT_A8R8G8B8, Of<uint32_t>(0x80C04020), Of<uint32_t>(0x10203040), 0x80C04020, 0x10203040},
      {D3DFMT_X8R8G8B8, Of<uint32_t>(0x00C04020), Of<uint32_t>(0x55203040), 0xFFC04020, 0xFF203040},
      {D3DFMT_A8, Bytes({0x80}), Bytes({0x00}), 0x80000000, 0x00000000},
      {D3DFMT_L8, Bytes({0x60}), Bytes({0xFF}), 0xFF606060, 0xFFFFFFFF},
      {D3DFMT_A8L8, Of<uint16_t>(0x9060), Of<uint16_t>(0x10FF), 0x90606060, 0x10FFFFFF},
      {D3DFMT_V8U8, Bytes({64, 32}), Bytes({127, 0}), 0xFF8040FF, 0xFFFF00FF},
      {D3DFMT_Q8W8V8U8, Bytes({64, 32, 16, 127}), Bytes({0, 127, 0, 64}), 0xFF804020, 0x8000FF00},
      {D3DFMT_R5G6B5, Of<uint16_t>(0x52A4), Of<uint16_t>(0xF800), 0xFF525521, 0xFFFF0000},
      {D3DFMT_X1R5G5B5, Of<uint16_t>(0x2AA4), Of<uint16_t>(0x001F), 0xFF52AD21, 0xFF0000FF},
      {D3DFMT_A1R5G5B5, Of<uint16_t>(0x2AA4), Of<uint16_t>(0x801F), 0x0052AD21, 0xFF0000FF},
      {D3DFMT_A4R4G4B4, Of<uint16_t>(0x8C48), Of<uint16_t>(0xF00F), 0x88CC4488, 0xFF0000FF},
      {D3DFMT_DXT1, Dxt1(), {}, 0xFFFF0000, 0xFF0000FF},
      {D3DFMT_DXT3, Dxt3(), {}, 0x88FF0000, 0xFF0000FF},
      {D3DFMT_DXT5, Dxt5(), {}, 0x00FF0000, 0xFF0000FF},
      {D3DFMT_R16F, Of<uint16_t>(0x3800), Of<uint16_t>(0x3C00), 0xFF80FFFF, 0xFFFFFFFF},
      {D3DFMT_R32F, Floats({0.25f}), Floats({1.0f}), 0xFF40FFFF, 0xFFFFFFFF},
      {D3DFMT_A32B32G32R32F, Floats({0.25f, 0.5f, 0.75f, 1.0f}), Floats({1, 0, 0, 0.5f}), 0xFF4080BF, 0x80FF0000},
  };
  // A 4x4 target, so each texel maps to one pixel.
  IDirect3DTexture9* target = MakeTarget(4, 4, D3DFMT_A8R8G8B8);
  IDirect3DSurface9* surface = RenderInto(target);
  // Colour and alpha come straight from the texture, so each drawn pixel is the sampled texel.
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  for (const FormatCase& c : cases) {
    // DXT cases carry no second texel, which is how they are told apart.
    const bool dxt = c.texel1.empty();
    std::vector<uint8_t> image;
    // For DXT the pitch passed is the block size, because a 4x4 texture is a single row of one
    // block.
    UINT rowBytes = (UINT)c.texel0.size();
    if (dxt) {
      image = c.texel0;
    } else {
      const size_t n = c.texel0.size();
      // Each of the 4 rows is texel0 followed by three texel1, so the pitch is 4 texels and only
      // column 0 differs.
      rowBytes = (UINT)(4 * n);
      for (int y = 0; y < 4; ++y) {
        image.insert(image.end(), c.texel0.begin(), c.texel0.end());
        for (int x = 1; x < 4; ++x) image.insert(image.end(), c.texel1.begin(), c.texel1.end());
      }
    }
    IDirect3DTexture9* texture = MakeTexture(4, 4, c.format, image.data(), rowBytes);
    ASSERT_NE(texture, nullptr) << "format " << c.format;
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    // The texture must keep the format asked for, not a converted one.
    EXPECT_EQ(desc.Format, c.format);
    // A colour no case expects, so a draw that writes nothing fails.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x12345678, 1.0f, 0);
    m_device->SetTexture(0, texture);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    const std::vector<D3DCOLOR> pixels = ReadColor(surface);
    // pixels[0] and pixels[1] are x 0 and 1 of row 0, so column 0 shows texel0 and the next column
    // texel1, within 1 per channel.
    EXPECT_COLOR_NEAR(pixels[0], c.expected0, 1) << "format " << c.format << " texel 0";
    EXPECT_COLOR_NEAR(pixels[1], c.expected1, 1) << "format " << c.format << " texel 1";
    // Unbound before the release so stage 0 holds no freed texture.
    m_device->SetTexture(0, nullptr);
    texture->Release();
  }
  // The back buffer goes back as the render target before the target texture is freed.
  RestoreBackBuffer();
  surface->Release();
  target->Release();
}

}  // namespace
