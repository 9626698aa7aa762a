// Soft shadows: Poisson-disk taps around the pixel's shadow-map position, the estimate taps
// first; when they agree the remaining taps are skipped.
#ifndef SHADOW_FXH
#define SHADOW_FXH

#include "samplers.fxh"

float Shadow2DTap(float4 p, float2x2 rot, int i)
{
  float2 offset = mul(sm_poisson_disk[i].position, rot) / float2(_2D_sm_res) * sm_filter_scale;
  // The D24X8 shadow map answers the depth comparison: 1 lit, 0 shadowed, filtered.
  return tex2Dlod(ShadowMapSmpler, float4(p.x + offset.x, p.y + offset.y, p.z, 0)).r * sm_poisson_disk[i].weight;
}

float Shadow2D(float4 p, float2x2 rot)
{
  p /= p.w;
  float sum = 0;
  int shadowed = 0;
  [unroll] for (int i = 0; i < sm_estimate_sample_count; ++i)
  {
    float value = Shadow2DTap(p, rot, i);
    if (value == 0) ++shadowed;
    sum += value;
  }
  if (sm_estimate_sample_count == 0 || (shadowed != 0 && shadowed != sm_estimate_sample_count))
  {
    [unroll] for (int j = sm_estimate_sample_count; j < sm_overall_sample_count; ++j) sum += Shadow2DTap(p, rot, j);
    return sum;
  }
  if (shadowed == 0) return 1;
  return sum;
}

float ShadowCubeTap(float3 p, float z, float ma, int axis, float2x2 rot, int i)
{
  float2 offset = mul(sm_poisson_disk[i].position, rot) / float(cube_sm_res) * ma * sm_filter_scale;
  float3 direction = p;
  if (axis == 0) direction.yz += offset;
  else if (axis == 1) direction.xz += offset;
  else direction.xy += offset;
  float stored = texCUBElod(CubeShadowMapSampler, float4(direction, 0)).r;
  return (z <= stored ? 1.0 : 0.0) * sm_poisson_disk[i].weight;
}

float ShadowCube(float3 p, float2x2 rot)
{
  float ma = max(abs(p.x), max(abs(p.y), abs(p.z)));
  // The cube map holds depth as a fraction of the far distance (1.0: no caster).
  float z = min(ma / sm_cube_zf, 1);
  int axis = (int)(texCUBElod(CubeFaceSampler, float4(p, 0)).a * 255.0 / 2.0);
  if (axis < 0 || axis > 2) return 0;
  float sum = 0;
  int shadowed = 0;
  [unroll] for (int i = 0; i < sm_estimate_sample_count; ++i)
  {
    float value = ShadowCubeTap(p, z, ma, axis, rot, i);
    if (value == 0) ++shadowed;
    sum += value;
  }
  if (sm_estimate_sample_count == 0 || (shadowed != 0 && shadowed != sm_estimate_sample_count))
  {
    [unroll] for (int j = sm_estimate_sample_count; j < sm_overall_sample_count; ++j)
      sum += ShadowCubeTap(p, z, ma, axis, rot, j);
    return sum;
  }
  if (shadowed == 0) return 1;
  return sum;
}

#endif
