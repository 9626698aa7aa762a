// The variables shared through the renderer's effect pool by the vector image effect, the sky
// box effect and every 3D variant. Same names, types and order everywhere.
#ifndef SHARED_VARIABLES_FXH
#define SHARED_VARIABLES_FXH

#include "defines.fxh"

shared float4x4 world_matrix;
shared float4x4 view_matrix;
shared float4x4 projection_matrix;
shared float4x4 sm_2D_matrix;
shared float4x3 sm_cube_matrix;
shared float3x3 normal_transform;
shared float sm_cube_zn;
shared float sm_cube_zf;
shared float4 mat_ambient;
shared float3 mat_diffuse;
shared float3 mat_specular;
shared float mat_shininess;
shared texture2D ambient_diffuse_texture;
shared texture2D specular_texture;
shared texture2D normal_texture;
shared texture2D height_texture;
shared float sm_filter_scale;

struct PoissonSample
{
  float2 position;
  float1 weight;
};
shared PoissonSample sm_poisson_disk[SM_MAX_SAMPLES];

shared texture2D sm_angles_texture;
shared texture2D _2D_shadow_map;
shared textureCUBE cube_shadow_map;
shared textureCUBE cube_face_idx_texture;
shared uint light_type[MAX_LIGHTS];
shared float3 light_pos[MAX_LIGHTS];
shared float3 light_dir[MAX_LIGHTS];
shared float light_ranges[MAX_LIGHTS];
shared bool cast_shadow[MAX_LIGHTS];
shared float light_constant_attenuation_factors[MAX_LIGHTS];
shared float light_linear_attenuation_factors[MAX_LIGHTS];
shared float light_quadratic_attenuation_factors[MAX_LIGHTS];
shared float3 light_diffuse[MAX_LIGHTS];
shared float3 light_specular[MAX_LIGHTS];
shared float height_delta_scale;
shared float height_scale;
shared uint2 rt_res;
shared uint2 height_texture_res;
shared uint2 sm_angles_texture_res;
shared uint2 _2D_sm_res;
shared uint1 cube_sm_res;
shared uint tex_filter = D3DTEXF_LINEAR;

#endif
