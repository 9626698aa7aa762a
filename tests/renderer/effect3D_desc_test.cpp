// The variant cache key's order and the generated "effect definition" text, shown whole for the
// simplest variant; what the other variants generate is checked by compiling them
// (effects_compile_test.cpp).
#include <gtest/gtest.h>

#include <set>

#include "effect3D_desc.h"

namespace {

// Builds a key with one active light whenever the model is positive and none otherwise; fields not
// set here keep their CEffect3DDesc defaults.
CEffect3DDesc Desc(int32_t model, uint32_t diffuse, uint32_t specular = 0, uint32_t estimate = 0, uint32_t overall = 0) {
  CEffect3DDesc d;
  d.lighting_model = model;
  d.ambient_diffuse_texture_type = diffuse;
  d.specular_texture_type = specular;
  // A Desc(-1, ...) key therefore also has no active light.
  d.active_light_count = model > 0 ? 1 : 0;
  d.sm_estimate_sample_count = estimate;
  d.sm_overall_sample_count = overall;
  return d;
}

// This is the expected text of the two shadow-map shader pairs: each includes 3D.fxh with its own
// link and entry macros and then undefines them, so the next include of 3D.fxh starts clean.
const char kShadowBlock[] =
    "#define __gen_sm__\n"
    "#define IA_VS_LINK IA_VS_LINK_2D_SM\n#define VS_PS_LINK VS_PS_LINK_2D_SM\n#define PS_OM_LINK PS_OM_LINK_2D_SM\n"
    "#define _3D_VS _3D_VS_2D_SM\n#define _3D_PS _3D_PS_2D_SM\n"
    "#include \"3D.fxh\"\n"
    "VertexShader _2D_sm_vs = compile vs_3_0 _3D_VS_2D_SM();\n"
    "PixelShader _2D_sm_ps = compile ps_3_0 _3D_PS_2D_SM();\n"
    "#undef IA_VS_LINK\n#undef VS_PS_LINK\n#undef PS_OM_LINK\n#undef _3D_VS\n#undef _3D_PS\n"
    "#define __sm_rendertarget__\n"
    "#define IA_VS_LINK IA_VS_LINK_CUBE_SM\n#define VS_PS_LINK VS_PS_LINK_CUBE_SM\n#define PS_OM_LINK PS_OM_LINK_CUBE_SM\n"
    "#define _3D_VS _3D_VS_CUBE_SM\n#define _3D_PS _3D_PS_CUBE_SM\n"
    "#include \"3D.fxh\"\n"
    "VertexShader cube_sm_vs = compile vs_3_0 _3D_VS_CUBE_SM();\n"
    "PixelShader cube_sm_ps = compile ps_3_0 _3D_PS_CUBE_SM();\n"
    "#undef __sm_rendertarget__\n#undef __gen_sm__\n"
    "#undef IA_VS_LINK\n#undef VS_PS_LINK\n#undef PS_OM_LINK\n#undef _3D_VS\n#undef _3D_PS\n";

// The three passes in order: the 2D shadow pass writes no colour, the cube shadow pass writes red
// only, and the first light pass writes all four channels with zero bias.
const char kShadowPasses[] =
    "  pass _2D_shadow_map_pass\n  {\n    VertexShader = (_2D_sm_vs);\n    PixelShader = (_2D_sm_ps);\n"
    "    ColorWriteEnable = 0;\n    ZEnable = TRUE;\n    ZWriteEnable = TRUE;\n    AlphaBlendEnable = FALSE;\n"
    "    DepthBias = SM_2D_DEPTH_BIAS;\n    SlopeScaleDepthBias = SM_2D_SLOPE_SCALE_DEPTH_BIAS;\n  }\n"
    "  pass cube_shadow_map_pass\n  {\n    VertexShader = (cube_sm_vs);\n    PixelShader = (cube_sm_ps);\n"
    "    ColorWriteEnable = RED;\n    ZEnable = TRUE;\n    ZWriteEnable = TRUE;\n    AlphaBlendEnable = FALSE;\n"
    "    DepthBias = SM_CUBE_DEPTH_BIAS;\n    SlopeScaleDepthBias = SM_CUBE_SLOPE_SCALE_DEPTH_BIAS;\n  }\n"
    "  pass first_light_pass\n  {\n    VertexShader = (main_vs);\n    PixelShader = (main_ps);\n"
    "    ColorWriteEnable = RED | GREEN | BLUE | ALPHA;\n    ZEnable = TRUE;\n    ZWriteEnable = TRUE;\n"
    "    AlphaBlendEnable = FALSE;\n    DepthBias = 0;\n    SlopeScaleDepthBias = 0;\n  }\n";

// The text a reader can follow: two shadow-map shader pairs, the main pair, three passes.
TEST(Effect3DDefinition, AmbientWithoutTexturesHasThreePassesAndNoTexcoords) {
  // With lighting model 0, the main pair compiles _3D_PS(true) and the technique ends after the
  // three shadow and first-light passes, with no additional light pass.
  const std::string expected = std::string(kShadowBlock) +
                               "#include \"3D.fxh\"\n"
                               "VertexShader main_vs = compile vs_3_0 _3D_VS();\n"
                               "PixelShader main_ps = compile ps_3_0 _3D_PS(true);\n"
                               "// techniques\ntechnique SM_3_0\n{\n" +
                               kShadowPasses + "}\n";
  // The comparison is exact, so any change in the generator's whitespace or ordering fails this
  // test.
  EXPECT_EQ(BuildEffectDefinition(Desc(0, 0)), expected);
}

TEST(Effect3DDesc, OrdersFieldsInTurnSignedThenUnsigned) {
  // lighting_model is signed, so -1 orders before 0.
  CEffect3DDesc negative = Desc(-1, 0), zero = Desc(0, 0);
  EXPECT_TRUE(negative < zero);
  CEffect3DDesc high = Desc(0, 0), low = Desc(0, 0);
  // Compared as unsigned, 0x80000000 is greater than 1; compared as signed it would be negative
  // and order first.
  high.sm_overall_sample_count = 0x80000000u;  // unsigned: larger, not negative
  low.sm_overall_sample_count = 1;
  EXPECT_TRUE(low < high);
  EXPECT_FALSE(high < low);

  // The two equal keys collapse into one set entry, and 32 against 16 in the last field keeps two
  // distinct keys.
  std::set<CEffect3DDesc> keys = {Desc(1, 0, 0, 4, 32), Desc(1, 0, 0, 4, 16), Desc(1, 0, 0, 4, 32)};
  EXPECT_EQ(keys.size(), 2u);  // differing only in the last field: two entries
  EXPECT_TRUE(Desc(1, 0, 0, 4, 32) == Desc(1, 0, 0, 4, 32));
}

}  // namespace
