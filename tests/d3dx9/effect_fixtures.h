// Effect texts of the tests, read from tests/d3dx9/effects, and an include source serving them
// by the names the effects use.
#pragma once

#include "effect/preprocessor.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kvr::dx::test {

// Reads a whole file as bytes. For a missing file the stream yields nothing, so the result is an
// empty string, not an error.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// KVR_D3DX9_FIXTURES is a macro naming the fixture directory.
inline std::string ReadFixture(const std::string& file) { return ReadBytes(std::string(KVR_D3DX9_FIXTURES) + "/" + file); }

// Serves includes from an in-memory map. It records every requested name, including unknown ones,
// and counts closes so tests can check opens against closes.
struct FixtureIncludes {
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;
  int closes = 0;
  // The callbacks capture this, so a FixtureIncludes must stay where it was built. A copy would
  // still call back into the original object.
  IncludeSource source;

  FixtureIncludes() {
    // Keys are the names the effects spell in #include, with spaces. Values come from fixture
    // files whose names use underscores.
    files["shared variables.fxh"] = ReadFixture("shared_variables.fxh");
    files["samplers.fxh"] = ReadFixture("samplers.fxh");
    files["3D.fxh"] = ReadFixture("3D.fxh");
    files["3D IO structs.fxh"] = ReadFixture("3D_IO_structs.fxh");
    files["3D vs.fxh"] = ReadFixture("3D_vs.fxh");
    files["3D ps.fxh"] = ReadFixture("3D_ps.fxh");
    // Hands out the map's bytes without copying, so the pointer stays valid while the entry lives.
    // Unknown names are recorded and then get E_FAIL.
    source.open = [this](const std::string& name, bool, const void*, const void** data, UINT* bytes) -> HRESULT {
      opened.push_back(name);
      auto it = files.find(name);
      if (it == files.end()) return E_FAIL;
      *data = it->second.data();
      *bytes = static_cast<UINT>(it->second.size());
      return S_OK;
    };
    // Close only counts, because the data belongs to the map.
    source.close = [this](const void*) { ++closes; };
  }
};

// The renderer's description of a 3D variant, as macros and as the generated effect definition
// that includes "3D.fxh" once per shader pair under new names.
struct VariantDesc {
  // The defaults describe a lit variant with one light, a diffuse texture of type 1, and shadow
  // sampling with 4 estimate samples and 32 overall samples.
  int lighting_model = 1, normal_technique = 0, parallax_technique = 0;
  int ambient_diffuse_texture_type = 1, specular_texture_type = 0, normal_tex_type = 0, height_texture_type = 0;
  int active_light_count = 1, sm_estimate_sample_count = 4, sm_overall_sample_count = 32;

  // Pairs each field with its macro name as a decimal string. The two arrays must keep the same
  // order and length, and the loop bound of 10 must match them.
  std::vector<std::pair<std::string, std::string>> Macros() const {
    const char* names[] = {"lighting_model", "normal_technique", "parallax_technique", "ambient_diffuse_texture_type",
                           "specular_texture_type", "normal_tex_type", "height_texture_type", "active_light_count",
                           "sm_estimate_sample_count", "sm_overall_sample_count"};
    int values[] = {lighting_model, normal_technique, parallax_technique, ambient_diffuse_texture_type,
                    specular_texture_type, normal_tex_type, height_texture_type, active_light_count,
                    sm_estimate_sample_count, sm_overall_sample_count};
    std::vector<std::pair<std::string, std::string>> m;
    for (int i = 0; i < 10; ++i) m.emplace_back(names[i], std::to_string(values[i]));
    return m;
  }

  // Includes 3D.fxh three times: for the 2D shadow map, for the cube shadow map and for the main
  // shaders. For the first two, the five names are redefined with a suffix so that each inclusion
  // defines distinct structs and functions. The #undef lines restore the plain names for the last
  // inclusion.
  std::string Definition() const {
    const char* renamed[] = {"IA_VS_LINK", "VS_PS_LINK", "PS_OM_LINK", "_3D_VS", "_3D_PS"};
    std::string t;
    // __texcoords__ is defined for the shadow-map inclusions only when the diffuse texture type is
    // 1. For the main shaders it is defined whenever any texture type is nonzero.
    if (ambient_diffuse_texture_type == 1) t += "#define __texcoords__\n";
    t += "#define __gen_sm__\n";
    for (const char* n : renamed) t += std::string("#define ") + n + " " + n + "_2D_SM\n";
    t += "#include \"3D.fxh\"\nVertexShader _2D_sm_vs = compile vs_3_0 _3D_VS_2D_SM();\n"
         "PixelShader _2D_sm_ps = compile ps_3_0 _3D_PS_2D_SM();\n";
    for (const char* n : renamed) t += std::string("#undef ") + n + "\n";
    t += "#define __sm_rendertarget__\n";
    for (const char* n : renamed) t += std::string("#define ") + n + " " + n + "_CUBE_SM\n";
    t += "#include \"3D.fxh\"\nVertexShader cube_sm_vs = compile vs_3_0 _3D_VS_CUBE_SM();\n"
         "PixelShader cube_sm_ps = compile ps_3_0 _3D_PS_CUBE_SM();\n#undef __sm_rendertarget__\n#undef __gen_sm__\n";
    for (const char* n : renamed) t += std::string("#undef ") + n + "\n";
    if (ambient_diffuse_texture_type == 1) t += "#undef __texcoords__\n";
    if (ambient_diffuse_texture_type || specular_texture_type || normal_tex_type || height_texture_type)
      t += "#define __texcoords__\n";
    t += "#include \"3D.fxh\"\nVertexShader main_vs = compile vs_3_0 _3D_VS();\n"
         "PixelShader main_ps = compile ps_3_0 _3D_PS(true);\n";
    // additional_ps and its pass exist only for lit variants, which gives four passes instead of
    // three.
    if (lighting_model > 0) t += "PixelShader additional_ps = compile ps_3_0 _3D_PS(false);\n";
    t += "// techniques\ntechnique SM_3_0\n{\n"
         "pass _2D_shadow_map_pass { VertexShader = (_2D_sm_vs); PixelShader = (_2D_sm_ps); ColorWriteEnable = 0;"
         " ZEnable = TRUE; ZWriteEnable = TRUE; AlphaBlendEnable = FALSE; DepthBias = 0.001; SlopeScaleDepthBias = 2.0; }\n"
         "pass cube_shadow_map_pass { VertexShader = (cube_sm_vs); PixelShader = (cube_sm_ps); ColorWriteEnable = RED;"
         " ZEnable = TRUE; ZWriteEnable = TRUE; AlphaBlendEnable = FALSE; DepthBias = 0; SlopeScaleDepthBias = 0; }\n"
         "pass first_light_pass { VertexShader = (main_vs); PixelShader = (main_ps);"
         " ColorWriteEnable = RED | GREEN | BLUE | ALPHA; ZEnable = TRUE; ZWriteEnable = TRUE; AlphaBlendEnable = FALSE;"
         " DepthBias = 0; SlopeScaleDepthBias = 0; }\n";
    if (lighting_model > 0)
      t += "pass additional_light_pass { VertexShader = (main_vs); PixelShader = (additional_ps);"
           " ColorWriteEnable = RED | GREEN | BLUE | ALPHA; ZEnable = TRUE; ZWriteEnable = FALSE; AlphaBlendEnable = TRUE;"
           " BlendOp = ADD; SrcBlend = ONE; DestBlend = ONE; DepthBias = 0; SlopeScaleDepthBias = 0; }\n";
    return t + "}\n";
  }
};

}  // namespace kvr::dx::test
