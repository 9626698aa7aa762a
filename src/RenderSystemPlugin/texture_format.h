// The renderer's texture format codes 1 to 12 and their Direct3D formats.
#pragma once

#include <ICoreRenderer.h>
#include <d3d9.h>

// D3DFMT_UNKNOWN for a code outside 1 to 12.
D3DFORMAT ToD3DTextureFormat(TextureFormat code);
