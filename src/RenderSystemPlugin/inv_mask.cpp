/*
 * Picks, by texture format, which channels of the given colour form the texture factor. Formats
 * without alpha get only alpha from a. Alpha-only formats get r, g and b. Two-channel formats get
 * b and a, and single-channel formats get g, b and a. Any other format gets all zeros, so the
 * factor adds nothing.
 */
#include "inv_mask.h"

#include <cstdint>

namespace {

// Formats the device layer never creates, by their Direct3D values, so the table stays whole.
constexpr uint32_t kFormatCxV8U8 = (117);
constexpr uint32_t kFormatA1 = (118);
constexpr uint32_t kFormatR8G8_B8G8 = (0x47424752);  // 'RGBG'
constexpr uint32_t kFormatG8R8_G8B8 = (0x42475247);  // 'GRGB'

}  // namespace

D3DXVECTOR4 InvMask(D3DFORMAT format, float r, float g, float b, float a) {
  switch (static_cast<uint32_t>(format)) {
    case D3DFMT_R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5:
    case D3DFMT_R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_X8B8G8R8: case D3DFMT_P8:
    case D3DFMT_L6V5U5: case D3DFMT_X8L8V8U8: case kFormatCxV8U8: case kFormatR8G8_B8G8:
    case kFormatG8R8_G8B8:
      return {0, 0, 0, a};
    case D3DFMT_A8: case kFormatA1:
      return {r, g, b, 0};
    case D3DFMT_G16R16: case D3DFMT_V8U8: case D3DFMT_V16U16: case D3DFMT_G16R16F: case D3DFMT_G32R32F:
      return {0, 0, b, a};
    case D3DFMT_L8: case D3DFMT_L16: case D3DFMT_R16F: case D3DFMT_R32F:
      return {0, g, b, a};
    default:
      return {0, 0, 0, 0};
  }
}
