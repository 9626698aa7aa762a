/*
 * Converts between the renderer's display format codes and Direct3D formats, and names both for
 * messages. FromD3DFormat maps two 16-bit and two 32-bit formats to codes, but ToD3DFormat gives
 * one format per code. So a round trip turns X1R5G5B5 into R5G6B5 and A2R10G10B10 into X8R8G8B8.
 * Unlisted values get an "unknown" name.
 */
#include "display_format.h"

DisplayFormat FromD3DFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
      return DISPLAY_FORMAT_16BPP;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2R10G10B10:
      return DISPLAY_FORMAT_32BPP;
    default:
      return DISPLAY_FORMAT_UNKNOWN;
  }
}

D3DFORMAT ToD3DFormat(DisplayFormat format) {
  switch (format) {
    case DISPLAY_FORMAT_16BPP:
      return D3DFMT_R5G6B5;
    case DISPLAY_FORMAT_32BPP:
      return D3DFMT_X8R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

const char* DisplayFormatName(DisplayFormat format) {
  switch (format) {
    case DISPLAY_FORMAT_16BPP:
      return "16bpp";
    case DISPLAY_FORMAT_32BPP:
      return "32bpp";
    default:
      return "unknown format";
  }
}

// Covers every format CheckDeviceSettings reports, including A8R8G8B8, which ToD3DFormat never
// returns.
const char* D3DFormatName(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      return "A8R8G8B8";
    case D3DFMT_X8R8G8B8:
      return "X8R8G8B8";
    case D3DFMT_R5G6B5:
      return "R5G6B5";
    case D3DFMT_X1R5G5B5:
      return "X1R5G5B5";
    case D3DFMT_A1R5G5B5:
      return "A1R5G5B5";
    case D3DFMT_A2R10G10B10:
      return "A2R10G10B10";
    default:
      return "unknown format";
  }
}

const char* DeviceTypeName(D3DDEVTYPE type) {
  switch (type) {
    case D3DDEVTYPE_HAL:
      return "D3DDEVTYPE_HAL";
    case D3DDEVTYPE_REF:
      return "D3DDEVTYPE_REF";
    case D3DDEVTYPE_SW:
      return "D3DDEVTYPE_SW";
    case D3DDEVTYPE_NULLREF:
      return "D3DDEVTYPE_NULLREF";
    default:
      return "unknown device type";
  }
}
