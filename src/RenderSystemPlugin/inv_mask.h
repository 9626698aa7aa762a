// The texture factor of the transparent textured passes: what a texture format lacks (colour,
// alpha or some channels), supplied from the record's colour so that MULTIPLYADD of the factor
// and texel x vertex colour gives the record's intent. Shared by 2D quads and 3D particles.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

D3DXVECTOR4 InvMask(D3DFORMAT format, float r, float g, float b, float a);
