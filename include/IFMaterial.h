// A loaded material item of a file transfer (kind RESOURCE_KIND_MATERIAL): the standard
// material's parameters and the file names of its four textures.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IFMaterial = {0xB6055A87, 0xFE6C, 0x4899, {0x85, 0x2A, 0xF3, 0x62, 0xB3, 0x7B, 0x31, 0x72}};

struct MaterialTextureSlot {
  int32_t reserved;  // 0
  char path[260];    // relative to the material's folder; "" for none
};

struct MaterialData {
  int32_t lightingModel;  // 0 ambient, 1 Lambert, 2 Phong
  int32_t normalTechnique;
  int32_t parallaxTechnique;
  float ambient[4];
  float diffuse[3];
  float specular[3];
  float shininess;
  MaterialTextureSlot textures[4];  // ambient-diffuse, specular, normal, height
  float heightDeltaScale;
  float heightScale;
  uint8_t anisotropicFilter;
  uint8_t alphaTest;
  uint8_t receiveShadows;
};
static_assert(sizeof(MaterialData) == 1124, "MaterialData layout");

struct IFMaterial : public IUnknown {
  virtual HRESULT GetData(MaterialData* out) = 0;  // a copy of the whole record
};
