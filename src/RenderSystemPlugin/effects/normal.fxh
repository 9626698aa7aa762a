// The tangent-space normal: unperturbed (0, 0, 1), from a normal map as stored, or from four
// height samples. Without texture coordinates it stays (0, 0, 1).
#ifndef NORMAL_FXH
#define NORMAL_FXH

#include "height.fxh"

#ifdef __texcoords__
float3 FetchNormal(float2 uv, float2 dx, float2 dy)
{
  float3 n = float3(0, 0, 1);
#if normal_technique == NORMAL_TECHNIQUE_NORMAL_MAP_3_COMPONENT
  n = tex2Dgrad(NormalTextureSampler, uv, dx, dy).rgb;
#elif normal_technique == NORMAL_TECHNIQUE_HEIGHT_MAP_4_SAMPLES
  dx = ddx(uv);
  dy = ddy(uv);
  float2 resolution = float2(height_texture_res);
  float2 compress = max(abs(dx * resolution), abs(dy * resolution));
  float2 delta = clamp(compress, float2(1, 1), resolution) / resolution * height_delta_scale;
  n.x = (FetchHeight(uv + float2(delta.x, 0), dx, dy) - FetchHeight(uv - float2(delta.x, 0), dx, dy)) / (2 * delta.x);
  n.y = (FetchHeight(uv + float2(0, delta.y), dx, dy) - FetchHeight(uv - float2(0, delta.y), dx, dy)) / (2 * delta.y);
#endif
  return n;
}
#else
float3 FetchNormal()
{
  return float3(0, 0, 1);
}
#endif

#endif
