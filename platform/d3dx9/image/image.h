// Image files decoded on the CPU: the file's own format and levels, detected by content. Every
// reader takes hostile bytes: lengths, counts and dimensions are checked before use.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace kvr::dx {

inline constexpr UINT kMaxImageDimension = 16384;

struct Image {
  D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
  D3DFORMAT format = D3DFMT_UNKNOWN;  // A8R8G8B8, X8R8G8B8, A32B32G32R32F, R32F, A8, L8, DXTn, V8U8, Q8W8V8U8
  UINT width = 0, height = 0;
  std::vector<std::vector<uint8_t>> levels;  // rows top first, tightly packed (DXT: rows of 4x4 blocks)
};

// Makes `pixels` the image's only level, moved in (a braced list would copy them).
inline void SetOnlyLevel(Image* image, std::vector<uint8_t>&& pixels) {
  image->levels.clear();
  image->levels.push_back(std::move(pixels));
}

// Bytes per texel (0 for block formats) and the byte size of one level.
UINT BytesPerTexel(D3DFORMAT format);
bool IsBlockFormat(D3DFORMAT format);
size_t LevelBytes(D3DFORMAT format, UINT width, UINT height);

// D3DXERR_INVALIDDATA for anything that is not a whole supported image within the limits: a side
// above maxDimension, or data shorter than the header's size needs, is refused before the pixels
// are allocated.
HRESULT DecodeImage(const uint8_t* data, size_t bytes, Image* out, UINT maxDimension = kMaxImageDimension);

// Per-format readers, called by DecodeImage after detection.
HRESULT DecodeDds(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out);
HRESULT DecodePfm(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out);
HRESULT DecodePpm(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out);
HRESULT DecodePng(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out);
HRESULT DecodeJpeg(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out);
HRESULT DecodeHdr(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out);
HRESULT DecodeWithStb(const uint8_t* data, size_t bytes, D3DXIMAGE_FILEFORMAT format, UINT maxDimension, Image* out);

bool DimensionsOk(uint64_t width, uint64_t height, UINT maxDimension);

}  // namespace kvr::dx
