// The renderer's effect sources through the D3DX layer's front end and HLSL compiler (no
// device): the four fixed effects with their techniques and passes, and a table of 3D variants
// built from the shader library with the generated "effect definition": each compiles, with its
// passes in order and texture coordinates where its textures need them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "effect/effect_parser.h"
#include "effect/hlsl_compiler.h"
#include "effect3D_desc.h"

namespace {

using namespace kvr::dx;

// Reads the whole file in binary from the effect folder; a missing file gives an empty string,
// which shows up later as a compile failure.
std::string ReadEffect(const std::string& file) {
  std::ifstream in(std::string(KVR_RENDERER_EFFECTS) + "/" + file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The include names the renderer's include handler serves, from the effect folder.
struct LibraryIncludes {
  // The text served for the include name "effect definition"; the variant test replaces it before
  // each compile.
  std::string definition;
  std::map<std::string, std::string> files;
  IncludeSource source;
  // Loads each library file under its include name, reading it from a file name where spaces
  // become underscores, e.g. "shared variables.fxh" from "shared_variables.fxh".
  LibraryIncludes() {
    for (const char* name : {"defines.fxh", "enums.fxh", "shared variables.fxh", "samplers.fxh", "lighting.fxh",
                             "rnd rot matrix.fxh", "shadow.fxh", "normal.fxh", "height.fxh", "3D IO structs.fxh",
                             "3D vs.fxh", "3D ps.fxh", "3D.fxh"}) {
      std::string file = name;
      for (char& c : file)
        if (c == ' ') c = '_';
      files[name] = ReadEffect(file);
    }
    // The callback captures this, so a LibraryIncludes must not be copied or moved while source is
    // in use.
    source.open = [this](const std::string& name, bool, const void*, const void** data, UINT* bytes) -> HRESULT {
      // "effect definition" is checked before the library map; any other unknown name fails with
      // E_FAIL.
      const std::string* text = name == "effect definition" ? &definition : nullptr;
      if (!text) {
        auto found = files.find(name);
        if (found == files.end()) return E_FAIL;
        text = &found->second;
      }
      *data = text->data();
      *bytes = static_cast<UINT>(text->size());
      return S_OK;
    };
    // Closing is a no-op because the served text stays owned by this object.
    source.close = [](const void*) {};
  }
};

struct Compiled {
  EffectDesc desc;
  std::map<std::string, CompiledShader> shaders;  // by shader object name
  std::string errors;
  // ok stays false if preprocessing or parsing fails, or if any shader object fails to compile.
  bool ok = false;
};

// Preprocesses with the given macros and includes, parses the effect, then compiles every shader
// object; it continues after a failure so errors lists them all.
Compiled CompileEffect(const std::string& name, const std::string& text,
                       const std::vector<std::pair<std::string, std::string>>& macros, const IncludeSource* includes) {
  Compiled c;
  PreprocessResult pp = Preprocess(name, text.data(), text.size(), macros, includes);
  c.errors = pp.errors;
  // On a preprocess or parse failure it returns with no shaders and only the errors gathered so
  // far.
  if (FAILED(pp.result) || !ParseEffect(pp, &c.desc, &c.errors)) return c;
  c.ok = true;
  for (const ShaderObject& shader : c.desc.shaders) {
    CompiledShader out;
    std::string messages;
    if (!CompileShaderObject(c.desc, shader, pp, &out, &messages)) {
      // Each shader's messages are prefixed with its entry point.
      c.errors += shader.entry + ": " + messages;
      c.ok = false;
    }
    // The result is stored even when compilation failed, so a lookup by name finds a default-built
    // shader.
    c.shaders[shader.name] = out;
  }
  return c;
}

// Whether a compiled vertex shader reads a texture coordinate input (declaration usage 5).
bool ReadsTexcoords(const CompiledShader& shader) { return shader.glsl.find(" kvr_in_5_") != std::string::npos; }

// Returns the first technique with that name, or null when there is none.
const TechniqueDesc* Technique(const EffectDesc& desc, const std::string& name) {
  for (const TechniqueDesc& t : desc.techniques)
    if (t.name == name) return &t;
  return nullptr;
}

TEST(RendererEffects, FixedEffectsCompileWithTheirTechniques) {
  LibraryIncludes includes;
  struct Case {
    const char* file;
    const char* technique;
    size_t passes;
  } cases[] = {{"2D.fx", "_2D", 14}, {"particles.fx", "Sprite_FFP", 2}, {"vector_img.fx", "_3D", 3},
               {"SkyBox.fx", "SimpleSkyBox", 1}};
  for (const Case& c : cases) {
    Compiled effect = CompileEffect(c.file, ReadEffect(c.file), {}, &includes.source);
    ASSERT_TRUE(effect.ok) << c.file << "\n" << effect.errors;
    const TechniqueDesc* technique = Technique(effect.desc, c.technique);
    ASSERT_NE(technique, nullptr) << c.file;
    EXPECT_EQ(technique->passes.size(), c.passes) << c.file;
  }
}

TEST(RendererEffects, VariantTableCompilesWithItsPassesAndTexcoords) {
  std::vector<CEffect3DDesc> table;
  // The table has 3 models × 3 normal techniques × 4 texture masks × 2 shadow settings, giving 72
  // variants.
  for (int32_t model = 0; model <= 2; ++model)
    for (int32_t normal = 0; normal <= 2; ++normal)
      for (uint32_t textures = 0; textures < 16; textures += 5)  // none, diffuse+normal, specular+height, all
        for (uint32_t shadows : {0u, 1u}) {
          CEffect3DDesc d;
          d.lighting_model = model;
          d.normal_technique = normal;
          // Bits 0 to 3 of the mask select diffuse, specular, normal and height; for example, mask
          // 10 gives specular and height.
          d.ambient_diffuse_texture_type = textures & 1;
          d.specular_texture_type = (textures >> 1) & 1;
          d.normal_tex_type = (textures >> 2) & 1;
          d.height_texture_type = (textures >> 3) & 1;
          d.active_light_count = model > 0 ? 1 : 0;
          // With shadows on, 4 estimate taps are taken out of 32 overall.
          d.sm_estimate_sample_count = shadows ? 4 : 0;
          d.sm_overall_sample_count = shadows ? 32 : 0;
          table.push_back(d);
        }
  // One include object serves every variant, and only its definition text changes between
  // compiles.
  LibraryIncludes includes;
  const std::string main = ReadEffect("3D.fx");
  for (const CEffect3DDesc& d : table) {
    includes.definition = BuildEffectDefinition(d);
    // Every key field is also passed as a macro, including parallax_technique, which keeps its
    // default.
    const std::vector<std::pair<std::string, std::string>> macros = {
        {"lighting_model", std::to_string(d.lighting_model)},
        {"normal_technique", std::to_string(d.normal_technique)},
        {"parallax_technique", std::to_string(d.parallax_technique)},
        {"ambient_diffuse_texture_type", std::to_string(d.ambient_diffuse_texture_type)},
        {"specular_texture_type", std::to_string(d.specular_texture_type)},
        {"normal_tex_type", std::to_string(d.normal_tex_type)},
        {"height_texture_type", std::to_string(d.height_texture_type)},
        {"active_light_count", std::to_string(d.active_light_count)},
        {"sm_estimate_sample_count", std::to_string(d.sm_estimate_sample_count)},
        {"sm_overall_sample_count", std::to_string(d.sm_overall_sample_count)}};
    // The label names the variant in failure messages, e.g. "model 1 normal 2 textures 1010
    // shadows 32" for mask 5.
    const std::string label = "model " + std::to_string(d.lighting_model) + " normal " +
                              std::to_string(d.normal_technique) + " textures " +
                              std::to_string(d.ambient_diffuse_texture_type) + std::to_string(d.specular_texture_type) +
                              std::to_string(d.normal_tex_type) + std::to_string(d.height_texture_type) + " shadows " +
                              std::to_string(d.sm_overall_sample_count);
    Compiled effect = CompileEffect("3D.fx", main, macros, &includes.source);
    ASSERT_TRUE(effect.ok) << label << "\n" << effect.errors;
    const TechniqueDesc* technique = Technique(effect.desc, "SM_3_0");
    ASSERT_NE(technique, nullptr) << label;
    // Lit models add an additional_light_pass after the first light pass.
    EXPECT_EQ(technique->passes.size(), d.lighting_model == 0 ? 3u : 4u) << label;
    std::vector<std::string> passes;
    for (const PassDesc& pass : technique->passes) passes.push_back(pass.name);
    std::vector<std::string> expected = {"_2D_shadow_map_pass", "cube_shadow_map_pass", "first_light_pass"};
    if (d.lighting_model > 0) expected.push_back("additional_light_pass");
    EXPECT_EQ(passes, expected) << label;
    // Texture coordinates reach the shadow maps for the diffuse texture's alpha only, the main
    // pass for any texture.
    const bool diffuse = d.ambient_diffuse_texture_type == 1;
    const bool anyTexture =
        diffuse || d.specular_texture_type == 1 || d.normal_tex_type == 1 || d.height_texture_type == 1;
    // operator[] inserts a default shader for a missing name, so an absent shader counts as
    // reading no coordinates.
    EXPECT_EQ(ReadsTexcoords(effect.shaders["_2D_sm_vs"]), diffuse) << label;
    EXPECT_EQ(ReadsTexcoords(effect.shaders["cube_sm_vs"]), diffuse) << label;
    EXPECT_EQ(ReadsTexcoords(effect.shaders["main_vs"]), anyTexture) << label;
  }
}

}  // namespace
