// The lighting function of the lit passes: the material's ambient term (first pass only), the
// diffuse term of every active light (Lambert or Phong), optional shadows, the diffuse texture
// and the Phong specular term. Included by the lit compilation only, so its parameter list
// follows that compilation's feature switches.
#ifndef LIGHTING_FXH
#define LIGHTING_FXH

#include "enums.fxh"
#include "samplers.fxh"
#ifdef __receive_shadows__
#include "rnd rot matrix.fxh"
#include "shadow.fxh"
#endif

float4 Light(
#ifdef __view_pos__
    float4 view_pos,
#endif
#if lighting_model >= LIGHTING_MODEL_LAMBERT
    float3 normal,
#endif
#ifdef __receive_shadows__
    float4 sm_2D_pos, float3 sm_cube_pos, float3 sm_cube_normal, float2 screen_pos,
#endif
#ifdef __texcoords__
    float2 uv, float2 dx, float2 dy,
#endif
    bool enable_ambient)
{
  float4 color = enable_ambient ? mat_ambient : float4(0, 0, 0, 0);
  float3 specular = float3(0, 0, 0);
#if lighting_model >= LIGHTING_MODEL_LAMBERT
  view_pos /= view_pos.w;
  float3 diffuse = float3(0, 0, 0);
  [unroll] for (int l = 0; l < active_light_count; ++l)
  {
    float3 view_dir = normalize(-view_pos.xyz);
    float3 L;
    float attenuation = 1;
    bool lit = true;
    if (light_type[l] == LIGHT_TYPE_DIRECTIONAL)
    {
      L = -light_dir[l];
    }
    else
    {
      L = light_pos[l] - view_pos.xyz;
      float dsq = dot(L, L);
      float d = sqrt(dsq);
      L = L / d;
      // A light exactly at its range still lights.
      if (dsq > light_ranges[l] * light_ranges[l]) lit = false;
      // A denominator that is zero, negative or not finite (a new light's factors are all 0)
      // counts as unattenuated, and a tiny one stays finite, so no light yields NaN.
      float denominator = light_constant_attenuation_factors[l] + light_linear_attenuation_factors[l] * d +
                          light_quadratic_attenuation_factors[l] * dsq;
      if (denominator > 0 && !isinf(denominator)) attenuation = min(1 / denominator, 1e30);
    }
    float shadow = 1;
    bool shadowed = false;
#ifdef __receive_shadows__
    if (cast_shadow[l])
    {
      float2x2 rot = CreateRndRotMatrix(screen_pos);
      if (light_type[l] == LIGHT_TYPE_DIRECTIONAL)
      {
        shadow = Shadow2D(sm_2D_pos, rot);
      }
      else
      {
        // The cube map is read off the surface along its normal, by a few texels at its distance
        // and more the more the light grazes it: a grazing face then compares with depths in front
        // of it, not with its own neighbouring texels, while a face turned to the light keeps its
        // contact shadows.
        float grazing = sqrt(saturate(1 - dot(normal, L) * dot(normal, L)));
        float3 offset = normalize(sm_cube_normal) *
                        (SM_CUBE_NORMAL_OFFSET * grazing * length(sm_cube_pos) / float(cube_sm_res));
        shadow = ShadowCube(sm_cube_pos + offset, rot);
      }
      shadowed = true;
      if (shadow == 0) lit = false;
    }
#endif
    if (lit)
    {
      float3 cur_diffuse = saturate(dot(normal, L)) * attenuation * light_diffuse[l];
      float3 cur_specular = float3(0, 0, 0);
#if lighting_model == LIGHTING_MODEL_PHONG
      float3 R = reflect(-L, normal);
      cur_specular = pow(saturate(dot(R, view_dir)), mat_shininess) * attenuation * light_specular[l];
#endif
      if (shadowed)
      {
        cur_diffuse *= shadow;
        cur_specular *= shadow;
      }
      diffuse += cur_diffuse;
      specular += cur_specular;
    }
  }
  color.rgb += diffuse * mat_diffuse;
#endif
#if ambient_diffuse_texture_type == TEX_TYPE_SINGLE
  color *= tex2Dgrad(DiffuseTextureSampler, uv, dx, dy);
#endif
#if lighting_model == LIGHTING_MODEL_PHONG
  specular *= mat_specular;
#if specular_texture_type == TEX_TYPE_SINGLE
  specular *= tex2Dgrad(SpecularTextureSampler, uv, dx, dy).rgb;
#endif
  color.rgb += specular;
#endif
  return color;
}

#endif
