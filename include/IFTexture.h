// A loaded texture item of a file transfer (kind RESOURCE_KIND_TEXTURE). Format 1: one RGB plane
// (3 bytes per pixel); 2: an RGB plane and an alpha plane (1 byte per pixel); 3: one 8-bit plane.
// Rows top to bottom without padding.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IFTexture = {0x9FCC89DC, 0xB6E1, 0x4F14, {0xB7, 0x97, 0xFE, 0x7F, 0x61, 0x4C, 0x0D, 0x83}};

enum FileTextureFormat : int32_t {
  FILE_TEXTURE_RGB = 1,
  FILE_TEXTURE_RGB_ALPHA = 2,
  FILE_TEXTURE_ALPHA = 3,
};

struct TextureDesc {
  int32_t width;
  int32_t height;
  int32_t format;
};

struct IFTexture : public IUnknown {
  virtual HRESULT GetDesc(TextureDesc* out) = 0;
  virtual HRESULT GetData(int32_t plane, uint8_t** out) = 0;          // null and E_FAIL for a missing plane
  virtual HRESULT SetData(int32_t plane, const uint8_t* data) = 0;    // copies a whole plane
};
