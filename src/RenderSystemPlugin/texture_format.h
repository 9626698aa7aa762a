// The renderer's texture format codes 1 to 12 and their Direct3D formats with the pair flag
// that tells the two codes of one Direct3D format apart.
#pragma once

#include <ICoreRenderer.h>
#include <d3d9.h>

// D3DFMT_UNKNOWN for a code outside 1 to 12.
D3DFORMAT ToD3DTextureFormat(TextureFormat code);
// The same, with the code's pair flag; the flag is left as it was for a code outside 1 to 12.
D3DFORMAT ToD3DTextureFormat(TextureFormat code, uint32_t* flag);
// The code of a Direct3D format and pair flag; 0 for a format without one.
TextureFormat FromD3DTextureFormat(D3DFORMAT format, uint32_t flag);
