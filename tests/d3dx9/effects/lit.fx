// A lit shader model 3 effect in the style of the renderer's 3D variants: struct-array taps,
// uint vectors, bool arrays, a float4x3 matrix, VPOS, derivatives and a uniform bool bound by
// the compile statement.
#include "samplers.fxh"

struct IA_VS_LINK
{
    float3 obj_pos : POSITION;
    float3 N : NORMAL;
    float2 uv : TEXCOORD0;
};

struct VS_PS_LINK
{
    float4 clip_pos : POSITION;
    float4 view_pos : POSITION1;
    float3 sm_cube_pos : POSITION3;
    float3 N : NORMAL;
    float2 uv : TEXCOORD0;
};

VS_PS_LINK _3D_VS(IA_VS_LINK i)
{
    VS_PS_LINK o;
    float4x4 world_view = mul(world_matrix, view_matrix);
    o.clip_pos = mul(float4(i.obj_pos, 1), mul(world_view, projection_matrix));
    o.view_pos = mul(float4(i.obj_pos, 1), world_view);
    o.sm_cube_pos = mul(float4(i.obj_pos, 1), sm_cube_matrix);
    o.N = mul(i.N, normal_transform);
    o.uv = i.uv;
    return o;
}

float4 _3D_PS(VS_PS_LINK i, float2 vpos : VPOS, uniform bool first_pass) : COLOR0
{
    float2 dx = ddx(i.uv), dy = ddy(i.uv);
    float4 color = first_pass ? mat_ambient : float4(0, 0, 0, 0);
    float taps = 0;
    [unroll] for (int k = 0; k < 4; ++k)
        taps += sm_poisson_disk[k].weight * length(sm_poisson_disk[k].position);
    float e;
    float m = frexp(max(i.view_pos.w, 1.0), e);
    if (cast_shadow[0])
        color.rgb += texCUBElod(CubeShadowMapSampler, float4(i.sm_cube_pos, 0)).r * taps;
    color.rgb += light_diffuse[0] * mat_diffuse * saturate(dot(normalize(i.N), -light_dir[0]));
    color *= tex2Dgrad(DiffuseTextureSampler, i.uv, dx, dy);
    color.a += (vpos.x / rt_res.x + vpos.y / rt_res.y) * 0.0 + m * 0.0 + e * 0.0;
    return color;
}

VertexShader main_vs = compile vs_3_0 _3D_VS();
PixelShader main_ps = compile ps_3_0 _3D_PS(true);
PixelShader additional_ps = compile ps_3_0 _3D_PS(false);

technique SM_3_0
{
    pass first_light_pass
    {
        VertexShader = (main_vs);
        PixelShader = (main_ps);
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        AlphaBlendEnable = FALSE;
        DepthBias = 0;
        SlopeScaleDepthBias = 0;
    }
    pass additional_light_pass
    {
        VertexShader = (main_vs);
        PixelShader = (additional_ps);
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = TRUE;
        BlendOp = ADD;
        SrcBlend = ONE;
        DestBlend = ONE;
        DepthBias = 0.001;
        SlopeScaleDepthBias = 2.0;
    }
}
