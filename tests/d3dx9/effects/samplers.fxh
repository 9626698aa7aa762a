// Samplers of the material and shadow textures.
#ifndef SAMPLERS_FXH
#define SAMPLERS_FXH

#include "shared variables.fxh"

sampler2D DiffuseTextureSampler = sampler_state
{
    Texture = <ambient_diffuse_texture>;
    AddressU = WRAP;
    AddressV = WRAP;
    MagFilter = LINEAR;
    MinFilter = <tex_filter>;
    MipFilter = LINEAR;
    MaxAnisotropy = 16;
};

sampler2D SimpleSkyBoxTextureSampler = sampler_state
{
    Texture = <ambient_diffuse_texture>;
    AddressU = CLAMP;
    AddressV = CLAMP;
    MagFilter = LINEAR;
    MinFilter = LINEAR;
    MipFilter = POINT;
    MaxAnisotropy = 16;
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

#endif
