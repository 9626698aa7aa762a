// A per-pixel random rotation of the shadow taps, from the random-angle texture; the pattern
// repeats every sm_angles_texture_res pixels.
#ifndef RND_ROT_MATRIX_FXH
#define RND_ROT_MATRIX_FXH

#include "samplers.fxh"

float2x2 CreateRndRotMatrix(float2 screen_pos)
{
  float2 uv = screen_pos / float2(sm_angles_texture_res);
  float angle = tex2Dlod(ShadowMapAngleSampler, float4(uv, 0, 0)).a * 6.28318530718;
  float s = sin(angle);
  float c = cos(angle);
  return float2x2(c, s, -s, c);
}

#endif
