// D3DX 9 on Linux: the effect framework, texture and image-file loading, the system font and
// the math helpers that the system calls, under their D3DX names. Implemented by the shared
// library kvr_d3dx9 on top of the Direct3D 9 layer (kvr_d3d9).
#pragma once

#include <d3d9.h>

#include "d3dx9core.h"
#include "d3dx9effect.h"
#include "d3dx9math.h"
#include "d3dx9shader.h"
#include "d3dx9tex.h"
