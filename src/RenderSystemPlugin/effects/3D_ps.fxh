// The pixel shader of one shader pair (no include guard): the shadow compilations write the
// coverage (and for the cube target the linear depth), the lit one the lighting.

#ifndef __gen_sm__
#include "lighting.fxh"
#include "normal.fxh"
#endif

PS_OM_LINK _3D_PS(VS_PS_LINK input
#ifdef __screen_pos__
                  , float2 screen_pos : VPOS
#endif
#ifndef __gen_sm__
                  , uniform bool first_pass
#endif
                  )
{
  PS_OM_LINK output;
#ifdef __texcoords__
  float2 dx = ddx(input.uv);
  float2 dy = ddy(input.uv);
#endif
#ifdef __gen_sm__
  output.color = mat_ambient.aaaa;
#if ambient_diffuse_texture_type == TEX_TYPE_SINGLE
  output.color.a *= tex2Dgrad(DiffuseTextureSampler, input.uv, dx, dy).a;
#endif
#ifdef __sm_rendertarget__
  float depth = input.depth.y;
  // The base-2 exponent of the depth, as frexp gives it.
  float exponent = floor(log2(depth)) + 1;
  // Stored as a fraction of the pass's far distance, so the faces' clear value 1.0 means no
  // caster nearer than the far distance; the bias is computed on the world-unit depth.
  output.color.r = (depth + SM_CUBE_TEXTURE_DEPTH_BIAS * exponent +
                    0.5 * SM_CUBE_TEXTURE_SLOPE_SCALE_DEPTH_BIAS * (abs(ddx(depth)) + abs(ddy(depth)))) /
                   sm_cube_zf;
#endif
#else
#if lighting_model >= LIGHTING_MODEL_LAMBERT
#if normal_technique == NORMAL_TECHNIQUE_UNPERTURBED
  float3 normal = input.N;
#else
#ifdef __texcoords__
  float3 tangent_normal = FetchNormal(input.uv, dx, dy);
#else
  float3 tangent_normal = FetchNormal();
#endif
  float3 normal = mul(tangent_normal, float3x3(input.T, input.B, input.N));
#endif
  normal = normalize(normal);
#endif
  output.color = Light(
#ifdef __view_pos__
      input.view_pos,
#endif
#if lighting_model >= LIGHTING_MODEL_LAMBERT
      normal,
#endif
#ifdef __receive_shadows__
      input.sm_2D_pos, input.sm_cube_pos, input.sm_cube_normal, screen_pos,
#endif
#ifdef __texcoords__
      input.uv, dx, dy,
#endif
      first_pass);
#endif
  return output;
}
