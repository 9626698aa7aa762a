// Sampler states of the material textures, the sky texture and the shadow machinery.
#ifndef SAMPLERS_FXH
#define SAMPLERS_FXH

#include "shared variables.fxh"

sampler2D DiffuseTextureSampler = sampler_state
{
  Texture = <ambient_diffuse_texture>;
  AddressU = WRAP;
  AddressV = WRAP;
  AddressW = WRAP;
  MagFilter = LINEAR;
  MinFilter = <tex_filter>;
  MipFilter = LINEAR;
  MaxAnisotropy = 16;
};

sampler2D SpecularTextureSampler = sampler_state
{
  Texture = <specular_texture>;
  AddressU = WRAP;
  AddressV = WRAP;
  AddressW = WRAP;
  MagFilter = LINEAR;
  MinFilter = <tex_filter>;
  MipFilter = LINEAR;
  MaxAnisotropy = 16;
};

sampler2D NormalTextureSampler = sampler_state
{
  Texture = <normal_texture>;
  AddressU = WRAP;
  AddressV = WRAP;
  AddressW = WRAP;
  MagFilter = LINEAR;
  MinFilter = LINEAR;
  MipFilter = LINEAR;
  MaxAnisotropy = 16;
};

sampler2D HeightTextureSampler = sampler_state
{
  Texture = <height_texture>;
  AddressU = WRAP;
  AddressV = WRAP;
  AddressW = WRAP;
  MagFilter = LINEAR;
  MinFilter = LINEAR;
  MipFilter = LINEAR;
  MaxAnisotropy = 16;
};

sampler2D SimpleSkyBoxTextureSampler = sampler_state
{
  Texture = <ambient_diffuse_texture>;
  AddressU = CLAMP;
  AddressV = CLAMP;
  AddressW = CLAMP;
  MagFilter = LINEAR;
  MinFilter = LINEAR;
  MipFilter = POINT;
  MaxAnisotropy = 16;
};

// The depth comparison of the D24X8 map (1 lit, 0 shadowed). Outside the rectangle the map was
// fitted to, the border depth 1.0 answers "no caster" instead of the caster depth at its edge.
sampler2DShadow ShadowMapSmpler = sampler_state
{
  Texture = <_2D_shadow_map>;
  AddressU = BORDER;
  AddressV = BORDER;
  AddressW = BORDER;
  BorderColor = 0xFFFFFFFF;
  MagFilter = LINEAR;
  MinFilter = LINEAR;
  MipFilter = NONE;
};

sampler2D ShadowMapAngleSampler = sampler_state
{
  Texture = <sm_angles_texture>;
  AddressU = WRAP;
  AddressV = WRAP;
  AddressW = CLAMP;
  MagFilter = POINT;
  MinFilter = POINT;
  MipFilter = NONE;
};

samplerCUBE CubeShadowMapSampler = sampler_state
{
  Texture = <cube_shadow_map>;
  AddressU = CLAMP;
  AddressV = CLAMP;
  AddressW = CLAMP;
  MagFilter = POINT;
  MinFilter = POINT;
  MipFilter = NONE;
};

samplerCUBE CubeFaceSampler = sampler_state
{
  Texture = <cube_face_idx_texture>;
  AddressU = CLAMP;
  AddressV = CLAMP;
  AddressW = CLAMP;
  MagFilter = POINT;
  MinFilter = POINT;
  MipFilter = NONE;
};

#endif
