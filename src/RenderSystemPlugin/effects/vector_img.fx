// The vector image effect: points, lines and polygons, and Bezier samples of a vector image,
// placed in pixels of the render target ("_2D") or by the world, view and projection ("_3D").
// Compiled without an include handler: the build inlines the include below.

#include "shared variables.fxh"

float2 _2D_position;
float1 _2D_size;

struct VECTOR_VS_OUTPUT
{
  float4 position : POSITION;
  float4 color : COLOR0;
};

// Image coordinates scaled by _2D_size and moved to _2D_position, in pixels from the top left.
float4 PixelsToClip(float2 image_pos)
{
  float2 pixel = _2D_position + image_pos * _2D_size;
  float2 size = float2(rt_res);
  return float4(pixel.x / size.x * 2 - 1, 1 - pixel.y / size.y * 2, 0, 1);
}

float4 WorldToClip(float3 object_pos)
{
  return mul(float4(object_pos, 1), mul(mul(world_matrix, view_matrix), projection_matrix));
}

VECTOR_VS_OUTPUT Point2D_VS(float3 position : POSITION, float4 color : COLOR0)
{
  VECTOR_VS_OUTPUT output;
  output.position = PixelsToClip(position.xy);
  output.color = color;
  return output;
}

VECTOR_VS_OUTPUT LinePolygon2D_VS(float2 position : POSITION, float4 color : COLOR0)
{
  VECTOR_VS_OUTPUT output;
  output.position = PixelsToClip(position);
  output.color = color;
  return output;
}

VECTOR_VS_OUTPUT Bezier2D_VS(float3 position : POSITION, float4 color : COLOR0)
{
  VECTOR_VS_OUTPUT output;
  output.position = PixelsToClip(position.xy);
  output.color = color;
  return output;
}

VECTOR_VS_OUTPUT Point3D_VS(float3 position : POSITION, float4 color : COLOR0)
{
  VECTOR_VS_OUTPUT output;
  output.position = WorldToClip(position);
  // Points land on pixel centres of the render target.
  float2 size = float2(rt_res);
  float2 pixel = floor((output.position.xy / output.position.w * float2(0.5, -0.5) + 0.5) * size) + 0.5;
  output.position.xy = (pixel / size * float2(2, -2) + float2(-1, 1)) * output.position.w;
  output.color = color;
  return output;
}

VECTOR_VS_OUTPUT LinePolygon3D_VS(float2 position : POSITION, float4 color : COLOR0)
{
  VECTOR_VS_OUTPUT output;
  output.position = WorldToClip(float3(position, 0));
  output.color = color;
  return output;
}

VECTOR_VS_OUTPUT Bezier3D_VS(float3 position : POSITION, float4 color : COLOR0)
{
  VECTOR_VS_OUTPUT output;
  output.position = WorldToClip(position);
  output.color = color;
  return output;
}

technique _2D
{
  pass points
  {
    VertexShader = compile vs_1_1 Point2D_VS();
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    AlphaBlendEnable = FALSE;
    CullMode = NONE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
  }
  pass lines_polygons
  {
    VertexShader = compile vs_1_1 LinePolygon2D_VS();
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    AlphaBlendEnable = FALSE;
    CullMode = NONE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
  }
  pass bezier
  {
    VertexShader = compile vs_1_1 Bezier2D_VS();
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    AlphaBlendEnable = FALSE;
    CullMode = NONE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
  }
}

technique _3D
{
  pass points
  {
    VertexShader = compile vs_1_1 Point3D_VS();
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = TRUE;
    ZWriteEnable = TRUE;
    DepthBias = VEC_IMG_DEPTH_BIAS;
    SlopeScaleDepthBias = VEC_IMG_SLOPE_SCALE_DEPTH_BIAS;
    AlphaTestEnable = FALSE;
    AlphaBlendEnable = FALSE;
    CullMode = NONE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
  }
  pass lines_polygons
  {
    VertexShader = compile vs_1_1 LinePolygon3D_VS();
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = TRUE;
    ZWriteEnable = TRUE;
    DepthBias = VEC_IMG_DEPTH_BIAS;
    SlopeScaleDepthBias = VEC_IMG_SLOPE_SCALE_DEPTH_BIAS;
    AlphaTestEnable = FALSE;
    AlphaBlendEnable = FALSE;
    CullMode = NONE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
  }
  pass bezier
  {
    VertexShader = compile vs_1_1 Bezier3D_VS();
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = TRUE;
    ZWriteEnable = TRUE;
    DepthBias = VEC_IMG_DEPTH_BIAS;
    SlopeScaleDepthBias = VEC_IMG_SLOPE_SCALE_DEPTH_BIAS;
    AlphaTestEnable = FALSE;
    AlphaBlendEnable = FALSE;
    CullMode = NONE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
  }
}
