// Conversions go through RGBA floats, except the box filter, which averages bytes as integers
// so that 8-bit levels round exactly.
#include "image/convert.h"

#include <stb_dxt.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvr::dx {
namespace {

// NaN and negative values give 0, because the comparison fails for both. As an example of
// rounding, 0.5 becomes 128.
uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Expands texels to RGBA floats, in the range 0..1 for byte formats. A8R8G8B8 texels sit in memory
// as B, G, R, A bytes, hence the reversed indexing. R32F puts its value in red with the other
// channels set to 1, A8 gives black with the alpha, and L8 repeats the luminance in R, G and B.
// Any other format gives false.
bool ToRgba(const uint8_t* src, D3DFORMAT format, size_t texels, std::vector<float>* out) {
  out->resize(texels * 4);
  float* o = out->data();
  for (size_t i = 0; i < texels; ++i, o += 4) {
    switch (format) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8: {
        const uint8_t* p = src + 4 * i;
        o[0] = p[2] / 255.0f;
        o[1] = p[1] / 255.0f;
        o[2] = p[0] / 255.0f;
        o[3] = format == D3DFMT_A8R8G8B8 ? p[3] / 255.0f : 1.0f;
        break;
      }
      case D3DFMT_A32B32G32R32F:
        std::memcpy(o, src + 16 * i, 16);
        break;
      case D3DFMT_R32F:
        std::memcpy(o, src + 4 * i, 4);
        o[1] = o[2] = o[3] = 1.0f;
        break;
      case D3DFMT_A8:
        o[0] = o[1] = o[2] = 0.0f;
        o[3] = src[i] / 255.0f;
        break;
      case D3DFMT_L8:
        o[0] = o[1] = o[2] = src[i] / 255.0f;
        o[3] = 1.0f;
        break;
      default:
        return false;
    }
  }
  return true;
}

bool FromRgba(const std::vector<float>& rgba, D3DFORMAT format, UINT width, UINT height, std::vector<uint8_t>* out) {
  size_t texels = size_t(width) * height;
  // Block formats compress 4x4 tiles in row order, so a 6x6 level needs 2x2 blocks. Texels past
  // the edge repeat the last row or column, so x 6 and 7 read x 5.
  if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5) {
    out->assign(LevelBytes(format, width, height), 0);
    size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    uint8_t* dst = out->data();
    for (UINT by = 0; by < (height + 3) / 4; ++by)
      for (UINT bx = 0; bx < (width + 3) / 4; ++bx, dst += blockBytes) {
        uint8_t block[64];
        for (UINT y = 0; y < 4; ++y)
          for (UINT x = 0; x < 4; ++x) {
            UINT sx = std::min(bx * 4 + x, width - 1), sy = std::min(by * 4 + y, height - 1);
            const float* p = &rgba[(size_t(sy) * width + sx) * 4];
            for (int c = 0; c < 4; ++c) block[(y * 4 + x) * 4 + c] = ToByte(p[c]);
          }
        if (format == D3DFMT_DXT3) {
          // Explicit 4-bit alpha, then the colour block.
          for (int i = 0; i < 8; ++i)
            dst[i] = static_cast<uint8_t>((block[(2 * i) * 4 + 3] >> 4) | (block[(2 * i + 1) * 4 + 3] & 0xF0));
          stb_compress_dxt_block(dst + 8, block, 0, STB_DXT_HIGHQUAL);
        } else {
          // The alpha flag is set only for DXT5, so DXT1 output carries colour only.
          stb_compress_dxt_block(dst, block, format == D3DFMT_DXT5, STB_DXT_HIGHQUAL);
        }
      }
    return true;
  }
  // Other targets need a known texel size and a format that CanConvert accepts; otherwise the
  // result is false.
  UINT bpp = BytesPerTexel(format);
  if (!bpp || !CanConvert(format)) return false;
  out->assign(texels * bpp, 0);
  uint8_t* d = out->data();
  for (size_t i = 0; i < texels; ++i) {
    const float* p = &rgba[i * 4];
    switch (format) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8:
        d[4 * i] = ToByte(p[2]);
        d[4 * i + 1] = ToByte(p[1]);
        d[4 * i + 2] = ToByte(p[0]);
        d[4 * i + 3] = format == D3DFMT_A8R8G8B8 ? ToByte(p[3]) : 255;
        break;
      case D3DFMT_A32B32G32R32F:
        std::memcpy(d + 16 * i, p, 16);
        break;
      case D3DFMT_R32F:
        std::memcpy(d + 4 * i, p, 4);
        break;
      case D3DFMT_A8:
        d[i] = ToByte(p[3]);
        break;
      case D3DFMT_L8:
        // Luminance is computed from the Rec. 709 weights for red, green and blue.
        d[i] = ToByte(0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]);
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

bool CanConvert(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A32B32G32R32F || f == D3DFMT_R32F ||
         f == D3DFMT_A8 || f == D3DFMT_L8;
}

bool ConvertLevel(const uint8_t* src, D3DFORMAT from, UINT width, UINT height, D3DFORMAT to, std::vector<uint8_t>* out) {
  // When the formats match, the level is copied byte for byte, which also covers block formats
  // that ToRgba cannot read.
  if (from == to) {
    out->assign(src, src + LevelBytes(from, width, height));
    return true;
  }
  std::vector<float> rgba;
  return ToRgba(src, from, size_t(width) * height, &rgba) && FromRgba(rgba, to, width, height, out);
}

// Goes through RGBA floats, so any format CanConvert accepts works as the source, and the result
// is written back in the same format. Strides of 0 tell stb that the rows are tightly packed.
bool ResizeLevel(const uint8_t* src, D3DFORMAT format, UINT width, UINT height, UINT w, UINT h,
                 std::vector<uint8_t>* out) {
  std::vector<float> rgba, resized(size_t(w) * h * 4);
  if (!ToRgba(src, format, size_t(width) * height, &rgba)) return false;
  if (!stbir_resize_float(rgba.data(), static_cast<int>(width), static_cast<int>(height), 0, resized.data(),
                          static_cast<int>(w), static_cast<int>(h), 0, 4))
    return false;
  return FromRgba(resized, format, w, h, out);
}

// Each output texel averages four source texels chosen by clamped indices. A 1-pixel-wide level
// repeats its column, so x0 and x1 are both 0.
bool BoxFilterLevel(const uint8_t* src, D3DFORMAT format, UINT width, UINT height, std::vector<uint8_t>* out) {
  UINT w = std::max(1u, width / 2), h = std::max(1u, height / 2);
  bool floats = format == D3DFMT_A32B32G32R32F || format == D3DFMT_R32F;
  bool bytes = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8 || format == D3DFMT_L8;
  if (!floats && !bytes) return false;
  UINT bpp = BytesPerTexel(format);
  out->assign(size_t(w) * h * bpp, 0);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      UINT x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
      UINT y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
      const uint8_t* t[4] = {src + (size_t(y0) * width + x0) * bpp, src + (size_t(y0) * width + x1) * bpp,
                             src + (size_t(y1) * width + x0) * bpp, src + (size_t(y1) * width + x1) * bpp};
      uint8_t* d = out->data() + (size_t(y) * w + x) * bpp;
      if (bytes) {
        // Adding 2 before dividing rounds to nearest: 1, 2, 2, 2 sum to 7, and 9 / 4 gives 2. The
        // average is taken per byte, so every 8-bit channel of A8R8G8B8 is filtered the same way.
        for (UINT c = 0; c < bpp; ++c) d[c] = static_cast<uint8_t>((t[0][c] + t[1][c] + t[2][c] + t[3][c] + 2) / 4);
      } else {
        // Float formats are averaged per 4-byte channel: one channel for R32F and four for
        // A32B32G32R32F.
        for (UINT c = 0; c < bpp / 4; ++c) {
          float v[4];
          for (int k = 0; k < 4; ++k) std::memcpy(&v[k], t[k] + 4 * c, 4);
          float mean = (v[0] + v[1] + v[2] + v[3]) / 4.0f;
          std::memcpy(d + 4 * c, &mean, 4);
        }
      }
    }
  return true;
}

}  // namespace kvr::dx
