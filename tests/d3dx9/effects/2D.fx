// 2D drawing through the fixed-function pipeline: sprites, points, lines and polygons.
texture2D Texture_2D;
float4 inv_mask = {0, 0, 0, 0};
float PointSize_2D = 1.0;

technique _2D
{
    pass TEXTURE_OPAQUE_FFP
    {
        VertexShader = NULL;
        PixelShader = NULL;
        FillMode = SOLID;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        Texture[0] = <Texture_2D>;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = POINT;
        AlphaBlendEnable = FALSE;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = DISABLE;
        ColorOp[1] = DISABLE;
    }

    pass TEXTURE_OPAQUE_ADD_BACK_FFP
    {
        VertexShader = NULL;
        PixelShader = NULL;
        FillMode = SOLID;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        Texture[0] = <Texture_2D>;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = POINT;
        AlphaBlendEnable = TRUE;
        BlendOp = ADD;
        SrcBlend = SRCALPHA;
        DestBlend = ONE;
        ColorOp[0] = MODULATE;
        ColorArg1[0] = TEXTURE;
        ColorArg2[0] = DIFFUSE;
        AlphaOp[0] = DISABLE;
        ColorOp[1] = DISABLE;
    }

    pass TEXTURE_TRANSPARENT_EXPLICIT_FFP
    {
        VertexShader = NULL;
        PixelShader = NULL;
        FillMode = SOLID;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        Texture[0] = <Texture_2D>;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = POINT;
        AlphaBlendEnable = TRUE;
        BlendOp = ADD;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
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

    pass TEXTURE_TRANSPARENT_EXPLICIT_ADD_BACK_FFP
    {
        VertexShader = NULL;
        PixelShader = NULL;
        FillMode = SOLID;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        Texture[0] = <Texture_2D>;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = POINT;
        AlphaBlendEnable = TRUE;
        BlendOp = ADD;
        SrcBlend = SRCALPHA;
        DestBlend = ONE;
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

    pass TEXTURE_TRANSPARENT_MODULATE_FFP
    {
        VertexShader = NULL;
        PixelShader = NULL;
        FillMode = SOLID;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        Texture[0] = <Texture_2D>;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = POINT;
        AlphaBlendEnable = TRUE;
        BlendOp = ADD;
        SrcBlend = SRCALPHA;
        DestBlend = INVSRCALPHA;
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

    pass TEXTURE_TRANSPARENT_MODULATE_ADD_BACK_FFP
    {
        VertexShader = NULL;
        PixelShader = NULL;
        FillMode = SOLID;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        ZEnable = FALSE;
        AlphaTestEnable = FALSE;
        CullMode = NONE;
        Texture[0] = <Texture_2D>;
        MinFilter[0] = LINEAR;
        MagFilter[0] = LINEAR;
        MipFilter[0] = POINT;
        AlphaBlendEnable = TRUE;
        BlendOp = ADD;
        SrcBlend = SRCALPHA;
        DestBlend = ONE;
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
