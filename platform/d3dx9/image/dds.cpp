// DDS reader: the legacy 124-byte header with a FourCC (DXT1/3/5) or bit masks that name one of
// the formats the system uses; the mip chain the header announces must lie inside the file.
#include "image/image.h"

#include <cstring>

namespace kvr::dx {
namespace {

// Reads a little-endian 32-bit value. The top byte is widened first so the shift does not reach
// int's sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// A 4-byte file magic followed by the 124-byte header; level data begins right after these.
constexpr uint32_t kHeaderBytes = 4 + 124;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40,
                   DDPF_LUMINANCE = 0x20000, DDPF_BUMPDUDV = 0x80000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_VOLUME = 0x200000;

// Reads the pixel-format block: flags at offset 4, FourCC at 8, bit count at 12, then the red,
// green, blue and alpha masks. Block formats come from the FourCC, and so do the float formats,
// whose FourCC field holds the numeric D3DFORMAT code. Uncompressed formats are recognised only by
// exact masks.
D3DFORMAT PixelFormat(const uint8_t* pf) {
  uint32_t flags = U32(pf + 4), fourcc = U32(pf + 8), bits = U32(pf + 12);
  uint32_t r = U32(pf + 16), g = U32(pf + 20), b = U32(pf + 24), a = U32(pf + 28);
  if (flags & DDPF_FOURCC) {
    if (fourcc == D3DFMT_DXT1 || fourcc == D3DFMT_DXT3 || fourcc == D3DFMT_DXT5 || fourcc == D3DFMT_DXT2 ||
        fourcc == D3DFMT_DXT4)
      return static_cast<D3DFORMAT>(fourcc);
    if (fourcc == D3DFMT_A32B32G32R32F || fourcc == D3DFMT_R32F) return static_cast<D3DFORMAT>(fourcc);
    return D3DFMT_UNKNOWN;
  }
  // 32-bit BGRA masks give A8R8G8B8 only when the alpha flag is set together with a full top-byte
  // alpha mask; otherwise they give X8R8G8B8.
  if ((flags & DDPF_RGB) && bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
    return (flags & DDPF_ALPHAPIXELS) && a == 0xFF000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  if ((flags & DDPF_ALPHA) && bits == 8) return D3DFMT_A8;
  if ((flags & DDPF_LUMINANCE) && bits == 8) return D3DFMT_L8;
  if ((flags & DDPF_BUMPDUDV) && bits == 16 && r == 0xFF && g == 0xFF00) return D3DFMT_V8U8;
  if ((flags & DDPF_BUMPDUDV) && bits == 32 && r == 0xFF && g == 0xFF00 && b == 0xFF0000) return D3DFMT_Q8W8V8U8;
  return D3DFMT_UNKNOWN;
}

}  // namespace

HRESULT DecodeDds(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out) {
  // The header's size field must be 124, and the pixel-format size at header offset 72 must be 32.
  if (bytes < kHeaderBytes || U32(data + 4) != 124 || U32(data + 4 + 72) != 32) return D3DXERR_INVALIDDATA;
  const uint8_t* h = data + 4;
  uint32_t flags = U32(h + 4), height = U32(h + 8), width = U32(h + 12), mips = U32(h + 24);
  uint32_t caps2 = U32(h + 108);
  if (!DimensionsOk(width, height, maxDimension) || (caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME))) return D3DXERR_INVALIDDATA;
  D3DFORMAT format = PixelFormat(h + 72);
  if (format == D3DFMT_UNKNOWN) return D3DXERR_INVALIDDATA;
  // Computes the length of a full chain down to 1x1. For 256x64, s runs from 256 down to 2, which
  // is eight halvings, so there are 9 levels.
  UINT full = 1;
  for (UINT s = std::max(width, height); s > 1; s >>= 1) ++full;
  // Without the mip-count flag, or with a count of 0, only the top level is read.
  if (!(flags & DDSD_MIPMAPCOUNT) || mips == 0) mips = 1;
  if (mips > full) return D3DXERR_INVALIDDATA;
  out->fileFormat = D3DXIFF_DDS;
  out->format = format;
  out->width = width;
  out->height = height;
  size_t at = kHeaderBytes;
  // Each level halves, with a floor of 1, and must lie wholly within the file. Levels are copied
  // out, so data need not outlive the call.
  for (UINT level = 0; level < mips; ++level) {
    UINT w = std::max(1u, width >> level), hh = std::max(1u, height >> level);
    size_t n = LevelBytes(format, w, hh);
    // Comparing against the remaining bytes keeps at + n from overflowing; at never exceeds bytes
    // here.
    if (n > bytes - at) return D3DXERR_INVALIDDATA;
    out->levels.emplace_back(data + at, data + at + n);
    at += n;
  }
  return S_OK;
}

}  // namespace kvr::dx
