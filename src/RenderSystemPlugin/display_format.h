// The renderer's display format codes and the names its messages use.
#pragma once

#include <ICoreRenderer.h>
#include <d3d9.h>

// Codes stored in DisplayFormat; 0 stays unknown and maps to D3DFMT_UNKNOWN.
enum : DisplayFormat { DISPLAY_FORMAT_UNKNOWN = 0, DISPLAY_FORMAT_16BPP = 1, DISPLAY_FORMAT_32BPP = 2 };

DisplayFormat FromD3DFormat(D3DFORMAT format);
D3DFORMAT ToD3DFormat(DisplayFormat format);
const char* DisplayFormatName(DisplayFormat format);
const char* D3DFormatName(D3DFORMAT format);
const char* DeviceTypeName(D3DDEVTYPE type);
inline const char* ModeWord(bool windowed) { return windowed ? "windowed" : "fullscreen"; }
// Counts above 1 are cast directly, since D3DMULTISAMPLE_n_SAMPLES equals n; for example, 4 gives
// D3DMULTISAMPLE_4_SAMPLES.
inline D3DMULTISAMPLE_TYPE ToMultiSampleType(uint32_t samples) {
  return samples <= 1 ? D3DMULTISAMPLE_NONE : static_cast<D3DMULTISAMPLE_TYPE>(samples);
}
