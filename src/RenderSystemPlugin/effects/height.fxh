// The height map's value at a texture coordinate, scaled by height_scale.
#ifndef HEIGHT_FXH
#define HEIGHT_FXH

#include "samplers.fxh"

#ifdef __texcoords__
float FetchHeight(float2 uv, float2 dx, float2 dy)
{
#if height_texture_type == TEX_TYPE_SINGLE
  return height_scale * tex2Dgrad(HeightTextureSampler, uv, dx, dy).a;
#else
  return 0;
#endif
}
#endif

#endif
