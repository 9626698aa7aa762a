#include "texture_format.h"

D3DFORMAT ToD3DTextureFormat(TextureFormat code) {
  static const D3DFORMAT kFormats[] = {D3DFMT_A8,       D3DFMT_A8,   D3DFMT_V8U8, D3DFMT_V8U8,
                                       D3DFMT_A8R8G8B8, D3DFMT_Q8W8V8U8, D3DFMT_DXT1, D3DFMT_DXT1,
                                       D3DFMT_DXT3,     D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_DXT5};
  if (code < 1 || code > 12) return D3DFMT_UNKNOWN;
  return kFormats[code - 1];
}
