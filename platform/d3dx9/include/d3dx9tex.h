// D3DX textures: creation, image files in memory (bmp dds dib hdr jpg pfm png ppm tga, detected
// by content), format conversion, resizing and mip chains.
#pragma once

#include <d3d9.h>

#include <cfloat>

#include "d3dx9shader.h"

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_DEFAULT_FLOAT FLT_MAX
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

#define D3DX_FILTER_NONE (1u << 0)
#define D3DX_FILTER_POINT (2u << 0)
#define D3DX_FILTER_LINEAR (3u << 0)
#define D3DX_FILTER_TRIANGLE (4u << 0)
#define D3DX_FILTER_BOX (5u << 0)
#define D3DX_FILTER_MIRROR_U (1u << 16)
#define D3DX_FILTER_MIRROR_V (2u << 16)
#define D3DX_FILTER_MIRROR_W (4u << 16)
#define D3DX_FILTER_MIRROR (7u << 16)
#define D3DX_FILTER_DITHER (1u << 19)
#define D3DX_FILTER_SRGB_IN (1u << 21)
#define D3DX_FILTER_SRGB_OUT (2u << 21)
#define D3DX_FILTER_SRGB (3u << 21)

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0, D3DXIFF_JPG = 1, D3DXIFF_TGA = 2, D3DXIFF_PNG = 3, D3DXIFF_DDS = 4, D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6, D3DXIFF_HDR = 7, D3DXIFF_PFM = 8, D3DXIFF_FORCE_DWORD = 0x7fffffff
};

struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

extern "C" {
// levels 0 or D3DX_DEFAULT: the full chain; width/height 0 become 1, DXT sizes round up to 4.
KVR_D3DX_API HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                                       D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
// D3DXERR_INVALIDDATA for bytes that are no supported image, or one larger than 16384 texels a side.
KVR_D3DX_API HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID data, UINT bytes, D3DXIMAGE_INFO* info);
KVR_D3DX_API HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, LPCVOID data, UINT bytes,
                                                       IDirect3DTexture9** texture);
KVR_D3DX_API HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID data, UINT bytes,
                                                         UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                         D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                         DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                                         PALETTEENTRY* palette, IDirect3DTexture9** texture);
// Regenerates levels 1..n-1 from `sourceLevel` (D3DX_DEFAULT: 0) with a box filter.
KVR_D3DX_API HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette, UINT sourceLevel,
                                       DWORD filter);
}
