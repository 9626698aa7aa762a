// Particles: pre-transformed sprites through a pass-through vertex shader and the
// fixed-function pixel pipeline.
texture2D sprite;
float4 inv_mask = {0, 0, 0, 0};

struct SPRITE_VERTEX
{
    float4 position : POSITION;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

SPRITE_VERTEX PassThrough_VS(SPRITE_VERTEX v)
{
    return v;
}

VertexShader pass_through_vs = compile vs_1_0 PassThrough_VS();

technique Sprite_FFP
{
    pass TRANSPARENT
    {
        VertexShader = (pass_through_vs);
        PixelShader = NULL;
        FillMode = SOLID;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        DepthBias = 0;
        SlopeScaleDepthBias = 0;
        AlphaTestEnable = FALSE;
        AlphaBlendEnable = TRUE;
        BlendOp = ADD;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
        CullMode = NONE;
        Texture[0] = <sprite>;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = LINEAR;
        ColorOp[0] = MULTIPLYADD;
        ColorArg0[0] = TFACTOR;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = MULTIPLYADD;
        AlphaArg0[0] = TFACTOR;
        AlphaArg1[0] = TEXTURE;
        AlphaArg2[0] = DIFFUSE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        TextureFactor = <inv_mask>;
    }
    pass ADD_BACK
    {
        VertexShader = <pass_through_vs>;
        PixelShader = NULL;
        FillMode = SOLID;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = TRUE;
        ZWriteEnable = FALSE;
        DepthBias = 0;
        SlopeScaleDepthBias = 0;
        AlphaTestEnable = FALSE;
        AlphaBlendEnable = TRUE;
        BlendOp = ADD;
        SrcBlend = SRCALPHA;
        DestBlend = ONE;
        CullMode = NONE;
        Texture[0] = <sprite>;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = LINEAR;
        ColorOp[0] = MULTIPLYADD;
        ColorArg0[0] = TFACTOR;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = MULTIPLYADD;
        AlphaArg0[0] = TFACTOR;
        AlphaArg1[0] = TEXTURE;
        AlphaArg2[0] = DIFFUSE;
        ColorOp[1] = DISABLE;
        AlphaOp[1] = DISABLE;
        TextureFactor = <inv_mask>;
    }
}
