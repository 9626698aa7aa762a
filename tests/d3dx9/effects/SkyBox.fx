// Sky box: a textured cube around the camera, drawn first without depth.
#include "samplers.fxh"

struct TEX_VERTEX
{
    float3 position : POSITION;
    float2 uv : TEXCOORD0;
};

struct TEX_VS_OUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

TEX_VS_OUT Tex_VS(TEX_VERTEX v)
{
    TEX_VS_OUT o;
    float4x4 world_view = mul(world_matrix, view_matrix);
    o.position = mul(mul(float4(v.position, 1), world_view), projection_matrix);
    o.uv = v.uv;
    return o;
}

float4 TexPure_PS(TEX_VS_OUT i) : COLOR0
{
    return tex2D(SimpleSkyBoxTextureSampler, i.uv);
}

technique SimpleSkyBox
{
    pass
    {
        VertexShader = compile vs_3_0 Tex_VS();
        PixelShader = compile ps_3_0 TexPure_PS();
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        DepthBias = 0;
        SlopeScaleDepthBias = 0;
    }
}
