// The description of a 3D effect variant: ten integers, turned into the macros of the variant
// and used as the key of the renderer's variant cache.
#pragma once

#include <cstdint>
#include <string>

struct CEffect3DDesc {
  int32_t lighting_model = 0;     // 0 ambient, 1 Lambert, 2 Phong
  int32_t normal_technique = 0;   // 0 unperturbed, 1 normal map, 2 height map (4 samples)
  int32_t parallax_technique = 0;
  uint32_t ambient_diffuse_texture_type = 0;
  uint32_t specular_texture_type = 0;
  uint32_t normal_tex_type = 0;
  uint32_t height_texture_type = 0;
  uint32_t active_light_count = 0;
  uint32_t sm_estimate_sample_count = 0;
  uint32_t sm_overall_sample_count = 0;

  // Fields 0-2 compared as signed, 3-9 as unsigned, in field order.
  bool operator<(const CEffect3DDesc& other) const;
  bool operator==(const CEffect3DDesc& other) const;
};

// The generated "effect definition" text of a variant.
std::string BuildEffectDefinition(const CEffect3DDesc& desc);
