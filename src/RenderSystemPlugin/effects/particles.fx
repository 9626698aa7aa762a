// The particle effect: camera-facing quads whose positions arrive in clip space, drawn with the
// fixed-function pixel pipeline, blended or added.

texture2D sprite;
float4 inv_mask = {0, 0, 0, 0};

struct SPRITE_VERTEX
{
  float4 position : POSITION;
  float4 color : COLOR0;
  float2 uv : TEXCOORD0;
};

SPRITE_VERTEX Sprite_VS(SPRITE_VERTEX input)
{
  return input;
}

technique Sprite_FFP
{
  pass TRANSPARENT
  {
    VertexShader = compile vs_1_0 Sprite_VS();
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
    VertexShader = compile vs_1_0 Sprite_VS();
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
