// The variant description's order and the generated "effect definition" text.
#include <tuple>

#include "effect3D_desc.h"

namespace {

// Builds a tuple in field order, so comparison is lexicographic. Each field compares with its own
// signedness.
auto Key(const CEffect3DDesc& d) {
  return std::make_tuple(d.lighting_model, d.normal_technique, d.parallax_technique, d.ambient_diffuse_texture_type,
                         d.specular_texture_type, d.normal_tex_type, d.height_texture_type, d.active_light_count,
                         d.sm_estimate_sample_count, d.sm_overall_sample_count);
}

// These are names that 3D.fxh uses. They are redefined for each inclusion so that every
// inclusion's shaders and link structs get names of their own.
const char* const kLinkNames[] = {"IA_VS_LINK", "VS_PS_LINK", "PS_OM_LINK", "_3D_VS", "_3D_PS"};

// With suffix "_2D_SM", _3D_VS expands to _3D_VS_2D_SM, which is the name compiled right after
// that inclusion.
void AppendRenames(std::string& text, const char* suffix) {
  for (const char* name : kLinkNames) text += std::string("#define ") + name + " " + name + suffix + "\n";
}

// The undefines are needed before the next AppendRenames, which defines the same macros again with
// another suffix.
void AppendUndefs(std::string& text) {
  for (const char* name : kLinkNames) text += std::string("#undef ") + name + "\n";
}

// depthBias and slopeBias are written as given, so they may be numbers or names that the included
// headers define.
void AppendPass(std::string& text, const char* name, const char* vs, const char* ps, const char* colorWrite,
                bool zWrite, bool blend, const char* depthBias, const char* slopeBias) {
  text += std::string("  pass ") + name + "\n  {\n";
  text += std::string("    VertexShader = (") + vs + ");\n";
  text += std::string("    PixelShader = (") + ps + ");\n";
  text += std::string("    ColorWriteEnable = ") + colorWrite + ";\n";
  text += "    ZEnable = TRUE;\n";
  text += std::string("    ZWriteEnable = ") + (zWrite ? "TRUE" : "FALSE") + ";\n";
  text += std::string("    AlphaBlendEnable = ") + (blend ? "TRUE" : "FALSE") + ";\n";
  // This is additive blending: each additional light's result is added to what the earlier passes
  // wrote.
  if (blend) text += "    BlendOp = ADD;\n    SrcBlend = ONE;\n    DestBlend = ONE;\n";
  text += std::string("    DepthBias = ") + depthBias + ";\n";
  text += std::string("    SlopeScaleDepthBias = ") + slopeBias + ";\n";
  text += "  }\n";
}

}  // namespace

bool CEffect3DDesc::operator<(const CEffect3DDesc& other) const { return Key(*this) < Key(other); }
bool CEffect3DDesc::operator==(const CEffect3DDesc& other) const { return Key(*this) == Key(other); }

// Builds three inclusions of 3D.fxh: 2D shadow map generation (__gen_sm__), cube shadow map
// generation (__gen_sm__ and __sm_rendertarget__), and the main shaders. It then adds one
// technique whose passes use those shaders.
std::string BuildEffectDefinition(const CEffect3DDesc& desc) {
  std::string text;
  const bool diffuseTexture = desc.ambient_diffuse_texture_type == 1;
  // In the two shadow map inclusions, texture coordinates exist only when there is an
  // ambient-diffuse texture.
  if (diffuseTexture) text += "#define __texcoords__\n";

  text += "#define __gen_sm__\n";
  AppendRenames(text, "_2D_SM");
  text += "#include \"3D.fxh\"\n";
  text += "VertexShader _2D_sm_vs = compile vs_3_0 _3D_VS_2D_SM();\n";
  text += "PixelShader _2D_sm_ps = compile ps_3_0 _3D_PS_2D_SM();\n";
  AppendUndefs(text);
  text += "#define __sm_rendertarget__\n";
  AppendRenames(text, "_CUBE_SM");
  text += "#include \"3D.fxh\"\n";
  text += "VertexShader cube_sm_vs = compile vs_3_0 _3D_VS_CUBE_SM();\n";
  text += "PixelShader cube_sm_ps = compile ps_3_0 _3D_PS_CUBE_SM();\n";
  text += "#undef __sm_rendertarget__\n";
  text += "#undef __gen_sm__\n";
  AppendUndefs(text);

  if (diffuseTexture) text += "#undef __texcoords__\n";
  // The main inclusion gets texture coordinates when any of the four texture types is 1.
  if (diffuseTexture || desc.specular_texture_type == 1 || desc.normal_tex_type == 1 || desc.height_texture_type == 1) {
    text += "#define __texcoords__\n";
  }
  text += "#include \"3D.fxh\"\n";
  text += "VertexShader main_vs = compile vs_3_0 _3D_VS();\n";
  text += "PixelShader main_ps = compile ps_3_0 _3D_PS(true);\n";
  // Only lit models compile a second pixel shader, used for the lights after the first.
  if (desc.lighting_model > 0) text += "PixelShader additional_ps = compile ps_3_0 _3D_PS(false);\n";

  text += "// techniques\n";
  text += "technique SM_3_0\n{\n";
  // Colour writes are off, so this pass writes only depth.
  AppendPass(text, "_2D_shadow_map_pass", "_2D_sm_vs", "_2D_sm_ps", "0", true, false, "SM_2D_DEPTH_BIAS",
             "SM_2D_SLOPE_SCALE_DEPTH_BIAS");
  // Only the red channel is written.
  AppendPass(text, "cube_shadow_map_pass", "cube_sm_vs", "cube_sm_ps", "RED", true, false, "SM_CUBE_DEPTH_BIAS",
             "SM_CUBE_SLOPE_SCALE_DEPTH_BIAS");
  // The first light pass writes the depth that the additional pass, with its depth writes off,
  // tests against.
  AppendPass(text, "first_light_pass", "main_vs", "main_ps", "RED | GREEN | BLUE | ALPHA", true, false, "0", "0");
  // With lighting_model 0 the technique has three passes; otherwise it has four.
  if (desc.lighting_model > 0) {
    AppendPass(text, "additional_light_pass", "main_vs", "additional_ps", "RED | GREEN | BLUE | ALPHA", false, true,
               "0", "0");
  }
  text += "}\n";
  return text;
}

