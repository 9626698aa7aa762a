// The effect front end and the HLSL -> GLSL pipeline on the renderer's kinds of effects:
// parameters, sampler states, techniques, literal uniform arguments and the device contract.
#include "effect/effect_parser.h"
#include "effect/hlsl_compiler.h"
#include "effect_fixtures.h"
#include "hostile_inputs.h"

#include <kvr_shader_blob.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

namespace kvr::dx {
namespace {

using test::FixtureIncludes;
using test::ReadFixture;

// The result of one parse: the preprocessor output, the effect description, the combined error
// text, and whether both the preprocessor and the parser succeeded.
struct Parsed {
  PreprocessResult pp;
  EffectDesc desc;
  std::string errors;
  bool ok = false;
};

// Preprocesses with no macros and then parses. ParseEffect runs only when preprocessing succeeded,
// so a preprocessor failure leaves ok false and errors holding the preprocessor's text. Without
// inc, every #include fails.
Parsed ParseText(const std::string& name, const std::string& text, const IncludeSource* inc = nullptr) {
  Parsed p;
  p.pp = Preprocess(name, text.data(), text.size(), {}, inc);
  p.errors = p.pp.errors;
  p.ok = SUCCEEDED(p.pp.result) && ParseEffect(p.pp, &p.desc, &p.errors);
  return p;
}

// Linear search by name that returns the first matching parameter or null.
const ParamDesc* Param(const EffectDesc& d, const std::string& name) {
  for (const ParamDesc& p : d.params)
    if (p.name == name) return &p;
  return nullptr;
}

// Matches on both name and index. Unindexed states use index 0, so ColorOp with index 1 is the
// colour operation of texture stage 1.
const StateAssignment* State(const PassDesc& pass, const std::string& name, DWORD index = 0) {
  for (const StateAssignment& s : pass.states)
    if (s.name == name && s.index == index) return &s;
  return nullptr;
}

TEST(EffectParser, TwoDimensionalEffect) {
  Parsed p = ParseText("2D.fx", ReadFixture("2D.fx"));
  ASSERT_TRUE(p.ok) << p.errors;
  ASSERT_EQ(p.desc.params.size(), 3u);
  EXPECT_TRUE(Param(p.desc, "Texture_2D")->type.IsTexture());
  const ParamDesc* size = Param(p.desc, "PointSize_2D");
  ASSERT_EQ(size->initial.size(), 1u);
  float one;
  // Initial values are kept as raw 32-bit words, so the float is read back by copying its bits,
  // not by converting an integer.
  std::memcpy(&one, &size->initial[0], 4);
  EXPECT_EQ(one, 1.0f);
  ASSERT_EQ(p.desc.techniques.size(), 1u);
  const TechniqueDesc& t = p.desc.techniques[0];
  EXPECT_EQ(t.name, "_2D");
  ASSERT_EQ(t.passes.size(), 14u);
  EXPECT_EQ(t.passes[7].name, "TRANSPARENT_POINT_FFP");

  // Pass 2 sets its states explicitly, including texture-stage, sampler and parameter-valued
  // states.
  const PassDesc& explicitPass = t.passes[2];
  EXPECT_EQ(State(explicitPass, "ColorWriteEnable")->value.constant, 15u);
  EXPECT_EQ(State(explicitPass, "CullMode")->value.constant, 1u);     // D3DCULL_NONE
  EXPECT_EQ(State(explicitPass, "DestBlend")->value.constant, 6u);    // D3DBLEND_INVSRCALPHA
  EXPECT_EQ(State(explicitPass, "ColorOp")->value.constant, 25u);     // D3DTOP_MULTIPLYADD
  EXPECT_EQ(State(explicitPass, "ColorArg0")->value.constant, 3u);    // D3DTA_TFACTOR
  EXPECT_EQ(State(explicitPass, "ColorOp", 1)->value.constant, 1u);   // D3DTOP_DISABLE
  EXPECT_EQ(State(explicitPass, "MipFilter")->value.constant, 1u);    // D3DTEXF_POINT
  const StateAssignment* factor = State(explicitPass, "TextureFactor");
  ASSERT_NE(factor, nullptr);
  // A state written as <name> keeps the parameter's name, so its value is resolved at run time
  // rather than fixed as a constant.
  EXPECT_EQ(factor->value.kind, StateValue::Parameter);
  EXPECT_EQ(factor->value.parameter, "inv_mask");
  EXPECT_EQ(State(explicitPass, "Texture")->value.parameter, "Texture_2D");
  // A null shader assignment has its own kind rather than being a constant 0.
  EXPECT_EQ(State(explicitPass, "VertexShader")->value.kind, StateValue::Null);
  EXPECT_EQ(State(t.passes[6], "PointSize")->value.parameter, "PointSize_2D");
  EXPECT_EQ(State(t.passes[9], "AntialiasedLineEnable")->value.constant, 1u);
}

TEST(EffectParser, SharedVariablesSamplersAndShaders) {
  FixtureIncludes inc;
  Parsed p = ParseText("SkyBox.fx", ReadFixture("SkyBox.fx"), &inc.source);
  ASSERT_TRUE(p.ok) << p.errors;
  const ParamDesc* disk = Param(p.desc, "sm_poisson_disk");
  ASSERT_NE(disk, nullptr);
  // The shared flag is what lets a pool give this parameter one identity across effects.
  EXPECT_TRUE(disk->shared);
  EXPECT_EQ(disk->elements, 32u);
  // Words counts 32-bit words per element. A packed float2 plus float1 gives 3, not the 4 of a
  // register-aligned layout.
  EXPECT_EQ(disk->type.Words(), 3u);  // float2 + float1, packed
  EXPECT_EQ(Param(p.desc, "sm_cube_matrix")->type.Spelling(), "float4x3");
  EXPECT_EQ(Param(p.desc, "cube_sm_res")->type.Spelling(), "uint1");
  // An integer initializer is stored as the word 2.
  EXPECT_EQ(Param(p.desc, "tex_filter")->initial, std::vector<DWORD>{2});
  // It reports one element, which the runtime test relies on when it asks for element 0.
  EXPECT_EQ(Param(p.desc, "cast_shadow")->elements, 1u);

  const ParamDesc* sampler = Param(p.desc, "DiffuseTextureSampler");
  ASSERT_NE(sampler, nullptr);
  EXPECT_FALSE(sampler->shared);
  // Sampler states keep their declaration order, so indices 0, 4 and 6 are the fixture's first,
  // fifth and seventh assignments.
  ASSERT_EQ(sampler->samplerStates.size(), 7u);
  EXPECT_EQ(sampler->samplerStates[0].value.parameter, "ambient_diffuse_texture");
  EXPECT_EQ(sampler->samplerStates[4].value.kind, StateValue::Parameter);  // MinFilter = <tex_filter>
  EXPECT_EQ(sampler->samplerStates[6].value.constant, 16u);

  ASSERT_EQ(p.desc.techniques.size(), 1u);
  const PassDesc& pass = p.desc.techniques[0].passes[0];
  // A pass declared without a name has an empty name.
  EXPECT_EQ(pass.name, "");
  ASSERT_EQ(p.desc.shaders.size(), 2u);
  // value.shader is an index into desc.shaders, so the pass's pixel shader is found by its
  // position.
  EXPECT_EQ(p.desc.shaders[State(pass, "PixelShader")->value.shader].entry, "TexPure_PS");
  // The effect-only constructs are gone from the HLSL, its line count is not.
  EXPECT_EQ(p.desc.hlsl.find("sampler_state"), std::string::npos);
  EXPECT_EQ(p.desc.hlsl.find("technique"), std::string::npos);
  EXPECT_EQ(p.desc.hlsl.find("texture2D"), std::string::npos);
  // Equal newline counts mean a line number that the HLSL compiler reports is also the matching
  // line of the preprocessed effect.
  EXPECT_EQ(std::count(p.desc.hlsl.begin(), p.desc.hlsl.end(), '\n'),
            std::count(p.pp.text.begin(), p.pp.text.end(), '\n'));
}

// Each case must fail, and its errors must contain the fragment. Only the first case checks the
// full file(line): error: form.
TEST(EffectParser, MalformedEffectsAreErrorsWithLocations) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"float4 x;\ntechnique t { pass p { ZEnable = MAYBE; } }\n", "main.fx(2): error: unknown value 'MAYBE'"},
      {"technique t { pass p { Bogus = 1; } }", "unknown state 'Bogus'"},
      {"technique t { pass p { TextureFactor = <missing>; } }", "unknown parameter 'missing'"},
      {"technique t { pass p { VertexShader = (nothing); } }", "unknown shader 'nothing'"},
      {"technique t { pass p { ZEnable = TRUE; }", "error"},
      {"float4 x[0];", "array size"},
      {"float4 x", "error"},
      {"mystery x;", "unknown type 'mystery'"},
      {"float4 f(float4 p : POSITION) : POSITION { return p;", "missing '}'"},
      {"VertexShader v = compile xs_3_0 f();", "unknown shader profile"},
      {"sampler2D s = sampler_state { Texture = <t>; };", "unknown parameter 't'"},
      {"float4 a < string s = \"x\"; ;", "error"},
      {"technique t { pass p { MinFilter[300] = LINEAR; } }", "state index"},
      {"struct S { float4x4 m[65536]; }; S huge[65536];", "too large"},
      {"struct S { float4x4 m[65536]; }; S x[5];", "too large"},
  };
  // The struct cases hold float4x4 members of 64 bytes each, so one S is 65536 x 64 = 4 MiB. 65536
  // of them would be 2^38 bytes, which is past 32 bits, and even five are still refused as too
  // large.
  for (const Case& c : cases) {
    Parsed p = ParseText("main.fx", c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_NE(p.errors.find(c.message), std::string::npos) << c.text << "\n" << p.errors;
  }
}

// glslang's HLSL front end crashes (SEGV) on a stage parameter or member with a type but no name,
// so the front end refuses them first; the hostile files are the sources that crashed it.
TEST(EffectParser, NamelessParametersAndMembersAreRefusedBeforeTheShaderCompiler) {
  // Each source pairs its file name, its text and the located message that the front end must
  // produce.
  struct Case {
    std::string name, text;
    const char* message;
  } refused[] = {
      {"fx_unnamed_param.fx", test::ReadHostile("fx_unnamed_param.fx"),
       "fx_unnamed_param.fx(2): error: parameter 2 of 'vs' has no name"},
      {"fx_unnamed_member.fx", test::ReadHostile("fx_unnamed_member.fx"),
       "fx_unnamed_member.fx(1): error: expected a member name"},
      {"glslang_only.hlsl", test::ReadHostile("glslang_only.hlsl"),
       "glslang_only.hlsl(1): error: parameter 2 of 'main' has no name"},
      {"main.fx", "float4 f(in float4 : POSITION);", "parameter 1 of 'f' has no name"},
      {"main.fx", "float4 f(uniform float);", "parameter 1 of 'f' has no name"},
  };
  // Each file must fail at parse time with its message, so the text never reaches glslang.
  for (const Case& c : refused) {
    Parsed p = ParseText(c.name, c.text);
    EXPECT_FALSE(p.ok) << c.name;
    EXPECT_NE(p.errors.find(c.message), std::string::npos) << c.name << "\n" << p.errors;
  }
  // Qualifiers, template types and (void) still name their parameters as before.
  Parsed p = ParseText("main.fx", "float4 f(in float4 p : POSITION, uniform vector<float, 4> k, float a[2]) "
                                  "{ return p; }\nfloat g(void) { return 1; }\n");
  // These are valid and must parse into two functions. Each parameter keeps its name after the
  // qualifiers, the template arguments and the array brackets.
  ASSERT_TRUE(p.ok) << p.errors;
  ASSERT_EQ(p.desc.functions.size(), 2u);
  const FunctionDesc& f = p.desc.functions[0];
  ASSERT_EQ(f.params.size(), 3u);
  EXPECT_EQ(f.params[0].name, "p");
  EXPECT_EQ(f.params[1].name, "k");
  // isUniform records the uniform qualifier, which decides which arguments a compile statement
  // must supply.
  EXPECT_TRUE(f.params[1].isUniform);
  EXPECT_EQ(f.params[2].name, "a");
  // (void) gives an empty parameter list, not one unnamed parameter.
  EXPECT_TRUE(p.desc.functions[1].params.empty());
}

// kvr_fxc on the same files: the error on stderr and exit code 1, never a crash.
TEST(EffectCompilerTool, RefusesTheNamelessParameterFilesWithExitCode1) {
  // Runs the tool once per hostile file. Each run must end normally with status 1.
  for (const char* file : {"fx_unnamed_param.fx", "fx_unnamed_member.fx", "glslang_only.hlsl"}) {
    const std::string errors = testing::TempDir() + "kvr_fxc_errors.txt";
    // Paths are single-quoted for the shell. stdout is discarded and stderr goes to a temp file
    // that each iteration overwrites before it is read.
    const int status = std::system(("'" KVR_FXC "' '" + test::HostilePath(file) + "' >/dev/null 2>'" + errors + "'").c_str());
    // WIFEXITED is false when the process was killed by a signal, which is how a crash shows up
    // here.
    ASSERT_TRUE(WIFEXITED(status)) << file;
    EXPECT_EQ(WEXITSTATUS(status), 1) << file;
    EXPECT_NE(test::ReadBytes(errors).find(": error: "), std::string::npos) << file;
  }
}

// Compiles one shader object; what it emits must itself be valid GLSL 330 core.
CompiledShader Compile(const Parsed& p, const std::string& entry, std::string* messages, bool* ok) {
  // On no match, ok stays false, messages is untouched and the returned shader is empty.
  CompiledShader out;
  *ok = false;
  // The first shader object whose entry function or variable name matches is compiled, and the
  // loop stops there.
  for (const ShaderObject& s : p.desc.shaders)
    if (s.entry == entry || s.name == entry) {
      *ok = CompileShaderObject(p.desc, s, p.pp, &out, messages);
      // The device puts declarations of its own right after the #version line.
      std::string wrapped = out.glsl;
      // Mimics the device's own declarations after the first line. If there is no newline, find
      // gives npos and npos + 1 wraps to 0, so the text goes at the start.
      wrapped.insert(wrapped.find('\n') + 1, "uniform vec4 kvr_device_probe;\n");
      std::string log;
      // Validation runs only after a successful compile, and both the raw and the wrapped text
      // must be valid for the stage.
      if (*ok && (!ValidateGlsl(out.glsl, out.pixel, &log) || !ValidateGlsl(wrapped, out.pixel, &log))) {
        *ok = false;
        *messages += "generated GLSL is invalid: " + log + "\n" + out.glsl;
      }
      break;
    }
  return out;
}

TEST(HlslCompiler, SkyBoxShadersFollowTheDeviceContract) {
  FixtureIncludes inc;
  Parsed p = ParseText("SkyBox.fx", ReadFixture("SkyBox.fx"), &inc.source);
  ASSERT_TRUE(p.ok) << p.errors;
  std::string messages;
  bool ok;
  CompiledShader vs = Compile(p, "Tex_VS", &messages, &ok);
  ASSERT_TRUE(ok) << messages;
  EXPECT_NE(vs.glsl.find("uniform KvrConstantsVS"), std::string::npos) << vs.glsl;
  EXPECT_NE(vs.glsl.find("in vec3 kvr_in_0_0;"), std::string::npos) << vs.glsl;  // POSITION
  EXPECT_NE(vs.glsl.find("in vec2 kvr_in_5_0;"), std::string::npos) << vs.glsl;  // TEXCOORD0
  EXPECT_NE(vs.glsl.find("gl_Position = vec4(kvr_o_POSITION0);"), std::string::npos) << vs.glsl;
  // 0xFFFE0300 is the Direct3D 9 version token for vs_3_0.
  EXPECT_EQ(vs.version, 0xFFFE0300u);
  EXPECT_GT(vs.constantBytes, 0u);

  CompiledShader ps = Compile(p, "TexPure_PS", &messages, &ok);
  ASSERT_TRUE(ok) << messages;
  ASSERT_EQ(ps.samplers.size(), 1u);
  EXPECT_EQ(ps.samplers[0].name, "SimpleSkyBoxTextureSampler");
  EXPECT_NE(ps.glsl.find("uniform sampler2D kvr_s0;"), std::string::npos) << ps.glsl;
  // No #extension line, so the output must stay within core GLSL 330.
  EXPECT_EQ(ps.glsl.find("#extension"), std::string::npos) << ps.glsl;
  EXPECT_NE(ps.glsl.find("out vec4 kvr_out_0;"), std::string::npos) << ps.glsl;
  EXPECT_NE(ps.glsl.find("in vec4 kvr_v_TEXCOORD0;"), std::string::npos) << ps.glsl;

  // The blob is a fixed header followed by the GLSL text, so glslBytes plus the header size must
  // equal the whole blob.
  std::vector<uint8_t> blob = MakeShaderBlob(ps);
  KvrShaderBlobHeader h;
  std::memcpy(&h, blob.data(), sizeof h);
  EXPECT_EQ(h.magic, KVR_SHADER_BLOB_MAGIC);
  EXPECT_EQ(h.stage, static_cast<uint32_t>(KVR_SHADER_PIXEL));
  EXPECT_EQ(h.glslBytes + sizeof h, blob.size());
}

TEST(HlslCompiler, LitEffectWithUniformLiteralsStructArraysAndVpos) {
  FixtureIncludes inc;
  Parsed p = ParseText("lit.fx", ReadFixture("lit.fx"), &inc.source);
  ASSERT_TRUE(p.ok) << p.errors;
  std::string messages;
  bool ok;
  CompiledShader first = Compile(p, "main_ps", &messages, &ok);
  ASSERT_TRUE(ok) << messages;
  CompiledShader additional = Compile(p, "additional_ps", &messages, &ok);
  ASSERT_TRUE(ok) << messages;
  // The two entries must not collapse into one shader, because their uniform arguments differ.
  EXPECT_NE(first.glsl, additional.glsl);
  // VPOS is derived from gl_FragCoord minus the half-pixel offset of Direct3D 9 pixel centres. It
  // is not passed in as a varying.
  EXPECT_NE(first.glsl.find("kvr_vpos = gl_FragCoord.xy - vec2(0.5);"), std::string::npos) << first.glsl;
  EXPECT_EQ(first.glsl.find("in vec2 kvr_vpos"), std::string::npos) << first.glsl;
  EXPECT_EQ(first.samplers.size(), 2u);

  const UniformField* disk = nullptr;
  for (const UniformField& f : first.uniforms)
    if (f.name == "sm_poisson_disk") disk = &f;
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->elements, 32u);
  EXPECT_EQ(disk->arrayStride, 16u);  // std140, while SetValue data is 12 bytes per element
  ASSERT_EQ(disk->members.size(), 2u);
  // Member 1, the float1 weight, follows the float2 at byte 8. With a stride of 16, the weight of
  // element i is at byte 16i + 8.
  EXPECT_EQ(disk->members[1].offset, 8u);

  CompiledShader vs = Compile(p, "main_vs", &messages, &ok);
  ASSERT_TRUE(ok) << messages;
  EXPECT_NE(vs.glsl.find("in vec3 kvr_in_3_0;"), std::string::npos) << vs.glsl;  // NORMAL
  // The vertex output and the pixel input share the kvr_v_<semantic> name, which is how the two
  // stages link.
  EXPECT_NE(vs.glsl.find("out vec4 kvr_v_POSITION1;"), std::string::npos) << vs.glsl;
  EXPECT_NE(first.glsl.find("in vec4 kvr_v_POSITION1;"), std::string::npos) << first.glsl;
}

TEST(HlslCompiler, ErrorsComeBackAsLocatedText) {
  Parsed p = ParseText("broken.fx",
                       "float4 a;\n"
                       "float4 VS(float4 p : POSITION) : POSITION\n"
                       "{\n"
                       "    return p * undefined_thing;\n"
                       "}\n"
                       "float4 PS(uniform bool b) : COLOR0 { return a; }\n"
                       "VertexShader v = compile vs_3_0 VS();\n"
                       "PixelShader w = compile ps_3_0 PS();\n"
                       "PixelShader x = compile ps_3_0 Missing();\n");
  // Parsing succeeds, and each of these errors appears only when its shader object is compiled.
  ASSERT_TRUE(p.ok) << p.errors;
  std::string messages;
  bool ok;
  Compile(p, "VS", &messages, &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(messages.find("broken.fx(4): error:"), std::string::npos) << messages;
  EXPECT_NE(messages.find("undefined_thing"), std::string::npos) << messages;
  messages.clear();
  Compile(p, "PS", &messages, &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(messages.find("broken.fx(8): error: 'PS' takes 1 uniform arguments"), std::string::npos) << messages;
  messages.clear();
  // Found by its variable name x, but the entry function it names does not exist.
  Compile(p, "x", &messages, &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(messages.find("entry point 'Missing' not found"), std::string::npos) << messages;
}

}  // namespace
}  // namespace kvr::dx
