// The sky box effect: textured sky meshes placed by world, view and projection, drawn first
// without depth. It also declares every shared variable, so the renderer fetches their handles
// here. Compiled without an include handler: the build inlines the include below.

#include "samplers.fxh"

struct SKY_VS_INPUT
{
  float3 position : POSITION;
  float2 uv : TEXCOORD0;
};

struct SKY_VS_OUTPUT
{
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
};

SKY_VS_OUTPUT Tex_VS(SKY_VS_INPUT input)
{
  SKY_VS_OUTPUT output;
  output.position = mul(float4(input.position, 1), mul(mul(world_matrix, view_matrix), projection_matrix));
  output.uv = input.uv;
  return output;
}

float4 TexPure_PS(float2 uv : TEXCOORD0) : COLOR0
{
  return tex2D(SimpleSkyBoxTextureSampler, uv);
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
    // A lit draw or a client may leave the alpha test on; sky texels are never tested.
    AlphaTestEnable = FALSE;
    DepthBias = 0;
    SlopeScaleDepthBias = 0;
  }
}
