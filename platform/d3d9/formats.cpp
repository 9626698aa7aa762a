// The format table and the DXT decoder. Compressed formats are decoded on the CPU so they sample
// the same on every GL driver; the lock memory keeps the blocks.
#include "formats.h"

#include <GL/glcorearb.h>

namespace kvr_d3d9 {
namespace {

// Builds a swizzle of four GL_ channel names from bare names, e.g. SW(RED, RED, RED, ONE) reads
// red into all three colour channels.
#define SW(r, g, b, a) {GL_##r, GL_##g, GL_##b, GL_##a}
// FindFormat answers only for the formats listed here. Colour rows give bytes per texel;
// compressed rows give bytes per 4x4 block, which RowPitch relies on, and describe RGBA bytes as
// DecodeDxt writes them.
constexpr FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, kColor, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, SW(RED, GREEN, BLUE, ALPHA), true, true, true},
    {D3DFMT_X8R8G8B8, kColor, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, SW(RED, GREEN, BLUE, ONE), true, true, false},
    {D3DFMT_A8, kColor, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, SW(ZERO, ZERO, ZERO, RED), true, false, true},
    {D3DFMT_L8, kColor, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, SW(RED, RED, RED, ONE), true, false, false},
    {D3DFMT_A8L8, kColor, 2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, SW(RED, RED, RED, GREEN), true, false, true},
    {D3DFMT_V8U8, kColor, 2, GL_RG8_SNORM, GL_RG, GL_BYTE, SW(RED, GREEN, ONE, ONE), true, false, false},
    {D3DFMT_Q8W8V8U8, kColor, 4, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, SW(RED, GREEN, BLUE, ALPHA), true, false, true},
    {D3DFMT_R5G6B5, kColor, 2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, SW(RED, GREEN, BLUE, ONE), true, true, false},
    {D3DFMT_X1R5G5B5, kColor, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, SW(RED, GREEN, BLUE, ONE), true,
     true, false},
    {D3DFMT_A1R5G5B5, kColor, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, SW(RED, GREEN, BLUE, ALPHA), true,
     false, true},
    {D3DFMT_A4R4G4B4, kColor, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, SW(RED, GREEN, BLUE, ALPHA), true,
     false, true},
    {D3DFMT_DXT1, kCompressed, 8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, SW(RED, GREEN, BLUE, ALPHA), true, false, true},
    {D3DFMT_DXT3, kCompressed, 16, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, SW(RED, GREEN, BLUE, ALPHA), true, false, true},
    {D3DFMT_DXT5, kCompressed, 16, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, SW(RED, GREEN, BLUE, ALPHA), true, false, true},
    {D3DFMT_R16F, kColor, 2, GL_R16F, GL_RED, GL_HALF_FLOAT, SW(RED, ONE, ONE, ONE), true, false, false},
    {D3DFMT_R32F, kColor, 4, GL_R32F, GL_RED, GL_FLOAT, SW(RED, ONE, ONE, ONE), true, true, false},
    {D3DFMT_A32B32G32R32F, kColor, 16, GL_RGBA32F, GL_RGBA, GL_FLOAT, SW(RED, GREEN, BLUE, ALPHA), true, false, true},
    {D3DFMT_D24S8, kDepth, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, SW(RED, RED, RED, ONE), false,
     false, false},
    {D3DFMT_D24X8, kDepth, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, SW(RED, RED, RED, ONE), false,
     false, false},
    {D3DFMT_D16, kDepth, 2, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, SW(RED, RED, RED, ONE), false,
     false, false},
};
#undef SW

}  // namespace

// Only the RGBA8 rows fed BGRA bytes, A8R8G8B8 and X8R8G8B8, map to GL_RGBA; all other rows,
// including the DXT ones fed RGBA bytes, keep their internal format.
uint32_t ImageInternalFormat(const FormatInfo& info) {
  return info.glInternal == GL_RGBA8 && info.glFormat == GL_BGRA && info.glType == GL_UNSIGNED_BYTE ? GL_RGBA
                                                                                                   : info.glInternal;
}

const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return &info;
  return nullptr;
}

bool IsDepthFormat(D3DFORMAT format) {
  const FormatInfo* info = FindFormat(format);
  return info && info->kind == kDepth;
}

// D24X8 shares D24S8's GL storage but still reports no stencil.
bool HasStencil(D3DFORMAT format) { return format == D3DFMT_D24S8; }

// Only D16 attaches as depth alone; both 24-bit formats attach as depth-stencil.
uint32_t DepthAttachment(D3DFORMAT format) {
  return format == D3DFMT_D16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
}

// A compressed row is one row of blocks, e.g. DXT1 at width 10 has 3 blocks of 8 bytes, giving 24
// bytes.
UINT RowPitch(const FormatInfo& info, UINT width) {
  if (info.kind == kCompressed) return ((width + 3) / 4) * info.bytes;
  return width * info.bytes;
}

// E.g. height 10 in a compressed format gives 3 block rows.
UINT RowCount(const FormatInfo& info, UINT height) {
  return info.kind == kCompressed ? (height + 3) / 4 : height;
}

namespace {

// Each field is widened by repeating its top bits, so 31 and 63 become 255 and 0 stays 0.
void Color565(uint16_t c, uint8_t out[3]) {
  const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  out[0] = (uint8_t)(r << 3 | r >> 2);
  out[1] = (uint8_t)(g << 2 | g >> 4);
  out[2] = (uint8_t)(b << 3 | b >> 2);
}

// The colour part shared by all three: four colours from two 565 end points and 2-bit indices.
void DecodeColorBlock(const uint8_t* block, bool dxt1, uint8_t out[16][4]) {
  // Both end points are stored little-endian.
  const uint16_t c0 = (uint16_t)(block[0] | block[1] << 8), c1 = (uint16_t)(block[2] | block[3] << 8);
  uint8_t palette[4][4];
  Color565(c0, palette[0]);
  Color565(c1, palette[1]);
  palette[0][3] = palette[1][3] = 255;
  // DXT1 with c0 <= c1 uses three colours plus transparent black; DXT3 and DXT5 always use four
  // opaque colours.
  if (!dxt1 || c0 > c1) {
    for (int k = 0; k < 3; ++k) {
      palette[2][k] = (uint8_t)((2 * palette[0][k] + palette[1][k]) / 3);
      palette[3][k] = (uint8_t)((palette[0][k] + 2 * palette[1][k]) / 3);
    }
    palette[2][3] = palette[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) {
      palette[2][k] = (uint8_t)((palette[0][k] + palette[1][k]) / 2);
      palette[3][k] = 0;
    }
    palette[2][3] = 255;
    palette[3][3] = 0;
  }
  // Each texel has a 2-bit index, with texel 0 in the lowest bits, in row-major order.
  const uint32_t bits = (uint32_t)block[4] | (uint32_t)block[5] << 8 | (uint32_t)block[6] << 16 | (uint32_t)block[7] << 24;
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 4; ++k) out[i][k] = palette[(bits >> (2 * i)) & 3][k];
}

// With a0 > a1 there are six interpolated values, e.g. 255 and 0 give a[2] = 6*255/7 = 218.
// Otherwise there are four, followed by 0 and 255.
void DecodeAlpha5(const uint8_t* block, uint8_t out[16][4]) {
  uint8_t a[8] = {block[0], block[1]};
  if (a[0] > a[1]) {
    for (int i = 1; i < 7; ++i) a[i + 1] = (uint8_t)(((7 - i) * a[0] + i * a[1]) / 7);
  } else {
    for (int i = 1; i < 5; ++i) a[i + 1] = (uint8_t)(((5 - i) * a[0] + i * a[1]) / 5);
    a[6] = 0;
    a[7] = 255;
  }
  uint64_t bits = 0;
  // Forty-eight bits hold sixteen 3-bit indices, low bits first.
  for (int i = 0; i < 6; ++i) bits |= (uint64_t)block[2 + i] << (8 * i);
  for (int i = 0; i < 16; ++i) out[i][3] = a[(bits >> (3 * i)) & 7];
}

}  // namespace

// Blocks are read row-major, bw by bh of them. Texels outside width by height are skipped, e.g.
// for a 6x6 image the edge blocks lose their last two columns or rows. rgba must hold
// width*height*4 bytes.
void DecodeDxt(D3DFORMAT format, const uint8_t* blocks, UINT width, UINT height, uint8_t* rgba) {
  const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  const UINT bw = (width + 3) / 4, bh = (height + 3) / 4;
  for (UINT by = 0; by < bh; ++by)
    for (UINT bx = 0; bx < bw; ++bx) {
      const uint8_t* block = blocks + (size_t)(by * bw + bx) * blockBytes;
      uint8_t texels[16][4];
      if (format == D3DFMT_DXT1) {
        DecodeColorBlock(block, true, texels);
      } else {
        // DXT3 and DXT5 store alpha in the first 8 bytes and colour in the last 8.
        DecodeColorBlock(block + 8, false, texels);
        if (format == D3DFMT_DXT3) {
          for (int i = 0; i < 16; ++i) {
            // Each texel has 4 bits, low nibble first, and multiplying by 17 maps 15 to 255.
            const int nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
            texels[i][3] = (uint8_t)(nibble * 17);
          }
        } else {
          DecodeAlpha5(block, texels);
        }
      }
      for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) {
          const UINT px = bx * 4 + x, py = by * 4 + y;
          if (px >= width || py >= height) continue;
          uint8_t* dst = rgba + ((size_t)py * width + px) * 4;
          for (int k = 0; k < 4; ++k) dst[k] = texels[y * 4 + x][k];
        }
    }
}

}  // namespace kvr_d3d9
