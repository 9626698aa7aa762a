/*
 * Maps the renderer's texture codes 1 to 12 to Direct3D formats through a table indexed by code
 * minus one, each row also holding the pair flag. The reverse switch turns a format and flag back
 * into a code; codes 1 and 2, for example, are both A8 and differ only by flag.
 */
#include "texture_format.h"

namespace {

struct FormatEntry {
  D3DFORMAT format;
  uint32_t flag;
};

const FormatEntry kFormats[] = {{D3DFMT_A8, 0},       {D3DFMT_A8, 1},       {D3DFMT_V8U8, 2}, {D3DFMT_V8U8, 0},
                                {D3DFMT_A8R8G8B8, 0}, {D3DFMT_Q8W8V8U8, 0}, {D3DFMT_DXT1, 0}, {D3DFMT_DXT1, 1},
                                {D3DFMT_DXT3, 0},     {D3DFMT_DXT3, 1},     {D3DFMT_DXT5, 0}, {D3DFMT_DXT5, 1}};

}  // namespace

D3DFORMAT ToD3DTextureFormat(TextureFormat code) {
  if (code < 1 || code > 12) return D3DFMT_UNKNOWN;
  return kFormats[code - 1].format;
}

D3DFORMAT ToD3DTextureFormat(TextureFormat code, uint32_t* flag) {
  if (code < 1 || code > 12) return D3DFMT_UNKNOWN;
  *flag = kFormats[code - 1].flag;
  return kFormats[code - 1].format;
}

TextureFormat FromD3DTextureFormat(D3DFORMAT format, uint32_t flag) {
  const bool paired = flag != 0;
  switch (format) {
    case D3DFMT_A8R8G8B8: return 5;
    case D3DFMT_A8: return paired ? 2 : 1;
    // Here the paired code comes first: code 3 has flag 2 and code 4 has flag 0.
    case D3DFMT_V8U8: return paired ? 3 : 4;
    case D3DFMT_Q8W8V8U8: return 6;
    case D3DFMT_DXT1: return paired ? 8 : 7;
    case D3DFMT_DXT3: return paired ? 10 : 9;
    case D3DFMT_DXT5: return paired ? 12 : 11;
    default: return 0;
  }
}
