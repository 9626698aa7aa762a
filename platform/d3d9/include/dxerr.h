// DirectX error texts: a description of our own for every code the graphics layers return.
#pragma once

#include "d3d9.h"

extern "C" {
// Never null; unknown codes read "Unknown error 0x%08X." (a per-thread buffer).
KVR_D3D9_API const char* DXGetErrorDescription(HRESULT hr);
// The symbolic name ("D3DERR_INVALIDCALL"), "Unknown" for codes outside the table.
KVR_D3D9_API const char* DXGetErrorString(HRESULT hr);
}
#define DXGetErrorDescriptionA DXGetErrorDescription
#define DXGetErrorStringA DXGetErrorString
