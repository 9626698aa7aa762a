// Texel conversions between the formats the layer loads and creates, resizing, and the box
// filter that builds mip levels.
#pragma once

#include "image/image.h"

namespace kvr::dx {

// True when `format` can be converted to and from RGBA floats here.
bool CanConvert(D3DFORMAT format);

// One level in `from` to one level in `to` (DXT targets are compressed with stb_dxt).
// False when either format is not supported.
bool ConvertLevel(const uint8_t* src, D3DFORMAT from, UINT width, UINT height, D3DFORMAT to, std::vector<uint8_t>* out);

// Resizes a level (any convertible format) to w x h.
bool ResizeLevel(const uint8_t* src, D3DFORMAT format, UINT width, UINT height, UINT w, UINT h,
                 std::vector<uint8_t>* out);

// The next level: rounded mean of each 2x2 block, edge texels reused for odd or unit sizes.
// False for block-compressed formats.
bool BoxFilterLevel(const uint8_t* src, D3DFORMAT format, UINT width, UINT height, std::vector<uint8_t>* out);

}  // namespace kvr::dx
