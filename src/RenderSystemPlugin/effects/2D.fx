// The 2D effect: fixed-function passes for textured quads, points, lines and polygons,
// opaque, blended or added to the back buffer. Passes are chosen by index.

texture2D Texture_2D;
float4 inv_mask = {0, 0, 0, 0};
float PointSize_2D = 1.0;

technique _2D
{
  // [0]
  pass TEXTURE_OPAQUE_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = FALSE;
    Texture[0] = <Texture_2D>;
    MinFilter[0] = LINEAR;
    MagFilter[0] = LINEAR;
    MipFilter[0] = POINT;
    ColorOp[0] = MODULATE;
    ColorArg1[0] = TEXTURE;
    ColorArg2[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
  }
  // [1]
  pass TEXTURE_OPAQUE_ADD_BACK_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = TRUE;
    BlendOp = ADD;
    SrcBlend = SRCALPHA;
    DestBlend = ONE;
    Texture[0] = <Texture_2D>;
    MinFilter[0] = LINEAR;
    MagFilter[0] = LINEAR;
    MipFilter[0] = POINT;
    ColorOp[0] = MODULATE;
    ColorArg1[0] = TEXTURE;
    ColorArg2[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
  }
  // [2]
  pass TEXTURE_TRANSPARENT_EXPLICIT_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = TRUE;
    BlendOp = ADD;
    SrcBlend = SRCALPHA;
    DestBlend = INVSRCALPHA;
    Texture[0] = <Texture_2D>;
    MinFilter[0] = LINEAR;
    MagFilter[0] = LINEAR;
    MipFilter[0] = POINT;
    ColorOp[0] = MULTIPLYADD;
    ColorArg0[0] = TFACTOR;
    ColorArg1[0] = TEXTURE;
    ColorArg2[0] = DIFFUSE;
    AlphaOp[0] = SELECTARG1;
    AlphaArg1[0] = TEXTURE;
    ColorOp[1] = DISABLE;
    AlphaOp[1] = DISABLE;
    TextureFactor = <inv_mask>;
  }
  // [3]
  pass TEXTURE_TRANSPARENT_EXPLICIT_ADD_BACK_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = TRUE;
    BlendOp = ADD;
    SrcBlend = SRCALPHA;
    DestBlend = ONE;
    Texture[0] = <Texture_2D>;
    MinFilter[0] = LINEAR;
    MagFilter[0] = LINEAR;
    MipFilter[0] = POINT;
    ColorOp[0] = MULTIPLYADD;
    ColorArg0[0] = TFACTOR;
    ColorArg1[0] = TEXTURE;
    ColorArg2[0] = DIFFUSE;
    AlphaOp[0] = SELECTARG1;
    AlphaArg1[0] = TEXTURE;
    ColorOp[1] = DISABLE;
    AlphaOp[1] = DISABLE;
    TextureFactor = <inv_mask>;
  }
  // [4]
  pass TEXTURE_TRANSPARENT_MODULATE_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = TRUE;
    BlendOp = ADD;
    SrcBlend = SRCALPHA;
    DestBlend = INVSRCALPHA;
    Texture[0] = <Texture_2D>;
    MinFilter[0] = LINEAR;
    MagFilter[0] = LINEAR;
    MipFilter[0] = POINT;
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
  // [5]
  pass TEXTURE_TRANSPARENT_MODULATE_ADD_BACK_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = TRUE;
    BlendOp = ADD;
    SrcBlend = SRCALPHA;
    DestBlend = ONE;
    Texture[0] = <Texture_2D>;
    MinFilter[0] = LINEAR;
    MagFilter[0] = LINEAR;
    MipFilter[0] = POINT;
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
  // [6]
  pass OPAQUE_POINT_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = FALSE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
    PointSize = <PointSize_2D>;
  }
  // [7]
  pass TRANSPARENT_POINT_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = TRUE;
    BlendOp = ADD;
    SrcBlend = SRCALPHA;
    DestBlend = INVSRCALPHA;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = SELECTARG1;
    AlphaArg1[0] = DIFFUSE;
    ColorOp[1] = DISABLE;
    AlphaOp[1] = DISABLE;
    PointSize = <PointSize_2D>;
  }
  // [8]
  pass OPAQUE_LINE_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = FALSE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
    AntialiasedLineEnable = FALSE;
  }
  // [9]
  pass OPAQUE_LINE_AA_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = FALSE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
    AntialiasedLineEnable = TRUE;
  }
  // [10]
  pass TRANSPARENT_LINE_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = TRUE;
    BlendOp = ADD;
    SrcBlend = SRCALPHA;
    DestBlend = INVSRCALPHA;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = SELECTARG1;
    AlphaArg1[0] = DIFFUSE;
    ColorOp[1] = DISABLE;
    AlphaOp[1] = DISABLE;
    AntialiasedLineEnable = FALSE;
  }
  // [11]
  pass TRANSPARENT_LINE_AA_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = TRUE;
    BlendOp = ADD;
    SrcBlend = SRCALPHA;
    DestBlend = INVSRCALPHA;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = SELECTARG1;
    AlphaArg1[0] = DIFFUSE;
    ColorOp[1] = DISABLE;
    AlphaOp[1] = DISABLE;
    AntialiasedLineEnable = TRUE;
  }
  // [12]
  pass OPAQUE_POLYGON_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = FALSE;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE;
  }
  // [13]
  pass TRANSPARENT_POLYGON_FFP
  {
    VertexShader = NULL;
    PixelShader = NULL;
    FillMode = SOLID;
    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
    ZEnable = FALSE;
    AlphaTestEnable = FALSE;
    CullMode = NONE;
    AlphaBlendEnable = TRUE;
    BlendOp = ADD;
    SrcBlend = SRCALPHA;
    DestBlend = INVSRCALPHA;
    ColorOp[0] = SELECTARG1;
    ColorArg1[0] = DIFFUSE;
    AlphaOp[0] = SELECTARG1;
    AlphaArg1[0] = DIFFUSE;
    ColorOp[1] = DISABLE;
    AlphaOp[1] = DISABLE;
  }
}
