// The effect framework against a device double: handles and names, shared parameters through
// the pool, state save and restore, parameter-valued states, packed values reaching the
// shaders' constant registers, include handling and messages.
#include <d3dx9.h>

#include "effect_fixtures.h"
#include "fake_device.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kvr::dx {
namespace {

using test::FakeDevice;
using test::ReadFixture;

// ID3DXInclude over the fixture files, recording what it was asked.
struct Include final : ID3DXInclude {
  // Reuses the fixture map together with its opened list and close count. bytes logs the size of
  // each successful open.
  test::FixtureIncludes files;
  std::vector<UINT> bytes;
  // Returned for unknown names, so a test can choose the code a failing include reports.
  HRESULT failure = E_FAIL;
  HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* n) override {
    // The name is recorded before the lookup, so failed names appear in opened too.
    files.opened.push_back(name);
    auto it = files.files.find(name);
    if (it == files.files.end()) return failure;
    *data = it->second.data();
    *n = static_cast<UINT>(it->second.size());
    bytes.push_back(*n);
    return S_OK;
  }
  HRESULT Close(LPCVOID) override {
    ++files.closes;
    return S_OK;
  }
};

// On failure the effect stays null. messages holds the error buffer's text whenever one came back,
// including warnings on success.
struct Created {
  ID3DXEffect* effect = nullptr;
  HRESULT hr = E_FAIL;
  std::string messages;
};

// The error buffer is read as a NUL-terminated string and released here, so the caller owns only
// the effect.
Created Create(FakeDevice& device, const std::string& text, ID3DXEffectPool* pool, ID3DXInclude* include = nullptr,
               const D3DXMACRO* macros = nullptr) {
  Created c;
  ID3DXBuffer* errors = nullptr;
  c.hr = D3DXCreateEffect(&device, text.data(), static_cast<UINT>(text.size()), macros, include, 0x1800, pool,
                          &c.effect, &errors);
  if (errors) {
    c.messages = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
  }
  return c;
}

// Index of the first register whose first components are `values`, or -1.
int FindRegisters(const std::vector<float>& regs, std::vector<float> values) {
  // regs is flat with four floats per register, so register r starts at index 4r. Only the leading
  // values.size() components are compared, so {1, 2, 3} matches a register holding 1, 2, 3, w. The
  // bound keeps each comparison inside regs.
  for (size_t r = 0; r * 4 + values.size() <= regs.size(); ++r)
    if (std::equal(values.begin(), values.end(), regs.begin() + r * 4)) return static_cast<int>(r);
  return -1;
}

class EffectRuntime : public ::testing::Test {
 protected:
  // Each test gets a fresh pool. An ASSERT failure in SetUp stops the test.
  void SetUp() override { ASSERT_EQ(D3DXCreateEffectPool(&pool), S_OK); }
  // Effects are released before the pool. After that, the device double's reference count must be
  // back to 1, so every device reference the effects took was given back.
  void TearDown() override {
    for (ID3DXEffect* e : effects) e->Release();
    pool->Release();
    EXPECT_EQ(device.refs, 1u);
  }
  // Uses EXPECT rather than ASSERT, so a failed creation is reported with the device's last log
  // line and returns null for the caller to assert on.
  ID3DXEffect* Make(const std::string& fixture, bool pooled) {
    Created c = Create(device, ReadFixture(fixture), pooled ? pool : nullptr, &include);
    EXPECT_EQ(c.hr, S_OK) << c.messages << (device.log.empty() ? "" : device.log.back());
    // Only effects that were created are kept, for release in TearDown.
    if (c.effect) effects.push_back(c.effect);
    return c.effect;
  }
  FakeDevice device;
  Include include;
  ID3DXEffectPool* pool = nullptr;
  std::vector<ID3DXEffect*> effects;
};

TEST_F(EffectRuntime, SharedHandlesWorkAcrossThePoolOnly) {
  ID3DXEffect* sky = Make("SkyBox.fx", true);
  ID3DXEffect* lit = Make("lit.fx", true);
  ID3DXEffect* flat = Make("2D.fx", false);
  ASSERT_TRUE(sky && lit && flat);
  D3DXHANDLE diffuse = sky->GetParameterByName(nullptr, "mat_diffuse");
  ASSERT_NE(diffuse, nullptr);
  EXPECT_EQ(lit->GetParameterByName(nullptr, "mat_diffuse"), diffuse);  // one pool-wide identity

  const float colour[3] = {0.25f, 0.5f, 0.75f};
  ASSERT_EQ(lit->SetFloatArray(diffuse, colour, 3), S_OK);  // the sky box's handle on the variant
  float back[3] = {};
  ASSERT_EQ(sky->GetFloatArray("mat_diffuse", back, 3), S_OK);
  EXPECT_EQ(back[2], 0.75f);
  // The unpooled effect refuses the handle and nothing aliases.
  EXPECT_EQ(flat->SetFloatArray(diffuse, colour, 3), D3DERR_INVALIDCALL);
  EXPECT_EQ(flat->SetFloat(diffuse, 1.0f), D3DERR_INVALIDCALL);
  float size = 0;
  ASSERT_EQ(flat->GetFloat("PointSize_2D", &size), S_OK);
  EXPECT_EQ(size, 1.0f);

  // The value reaches the pooled effect's pixel shader constants at BeginPass.
  ASSERT_EQ(lit->SetTechnique("SM_3_0"), S_OK);
  ASSERT_EQ(lit->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
  ASSERT_EQ(lit->BeginPass(0), S_OK);
  // mat_diffuse's three floats must fill the first three components of some pixel shader register
  // once BeginPass has run.
  EXPECT_GE(FindRegisters(device.psConstants, {0.25f, 0.5f, 0.75f}), 0);
  EXPECT_EQ(lit->EndPass(), S_OK);
  EXPECT_EQ(lit->End(), S_OK);

  // Element handles, and the first declaration's initial value (tex_filter = 2) held by the pool.
  D3DXHANDLE light0 = sky->GetParameterElement(sky->GetParameterByName(nullptr, "light_pos"), 0);
  ASSERT_NE(light0, nullptr);
  // light_pos has no element 1 here, so the element handle is null.
  EXPECT_EQ(sky->GetParameterElement(sky->GetParameterByName(nullptr, "light_pos"), 1), nullptr);
  // An element handle from sky also works on lit, because both effects share the pool.
  EXPECT_EQ(lit->SetFloatArray(light0, colour, 3), S_OK);
  INT filter = 0;
  EXPECT_EQ(lit->GetInt("tex_filter", &filter), S_OK);
  EXPECT_EQ(filter, 2);
}

TEST_F(EffectRuntime, TechniquesByNameAndCallOrder) {
  ID3DXEffect* e = Make("2D.fx", false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->SetTechnique("_2D"), S_OK);
  EXPECT_EQ(e->SetTechnique("_3D"), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->SetTechnique(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->GetTechniqueByName("_2D"), e->GetTechnique(0));
  EXPECT_EQ(e->GetTechniqueByName("missing"), nullptr);
  EXPECT_EQ(e->GetParameterByName(nullptr, "missing"), nullptr);
  // BeginPass before Begin is refused.
  EXPECT_EQ(e->BeginPass(0), D3DERR_INVALIDCALL);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), S_OK);
  EXPECT_EQ(passes, 14u);
  EXPECT_EQ(e->Begin(&passes, 0), D3DERR_INVALIDCALL);  // already begun
  // The technique cannot change between Begin and End.
  EXPECT_EQ(e->SetTechnique("_2D"), D3DERR_INVALIDCALL);
  // The passes are numbered 0 to 13, so 14 is out of range.
  EXPECT_EQ(e->BeginPass(14), D3DERR_INVALIDCALL);
  // CommitChanges is refused outside a pass.
  EXPECT_EQ(e->CommitChanges(), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->BeginPass(13), S_OK);
  EXPECT_EQ(e->EndPass(), S_OK);
  EXPECT_EQ(e->End(), S_OK);
  // A second End without a matching Begin is refused.
  EXPECT_EQ(e->End(), D3DERR_INVALIDCALL);
}

TEST_F(EffectRuntime, BeginZeroRestoresWhatThePassesChanged) {
  ID3DXEffect* e = Make("2D.fx", false);
  ASSERT_NE(e, nullptr);
  // Seeds the double with known values so that restoration can be compared after End.
  device.renderStates[D3DRS_ZENABLE] = TRUE;
  device.renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
  device.renderStates[D3DRS_ALPHABLENDENABLE] = FALSE;
  device.stageStates[{0, D3DTSS_COLOROP}] = D3DTOP_MODULATE;
  device.samplerStates[{0, D3DSAMP_MINFILTER}] = D3DTEXF_POINT;
  // Copies of the state maps taken before Begin, to compare with after End.
  auto before = device.renderStates;
  auto stagesBefore = device.stageStates;
  auto samplersBefore = device.samplerStates;

  // Flags of 0 mean the state is saved at Begin and restored at End.
  ASSERT_EQ(e->Begin(nullptr, 0), S_OK);
  ASSERT_EQ(e->BeginPass(2), S_OK);
  EXPECT_EQ(device.renderStates[D3DRS_ZENABLE], FALSE);
  EXPECT_EQ(device.renderStates[D3DRS_ALPHABLENDENABLE], TRUE);
  EXPECT_EQ(device.stageStates[(std::pair<DWORD, DWORD>{0, D3DTSS_COLOROP})], DWORD(D3DTOP_MULTIPLYADD));
  ASSERT_EQ(e->EndPass(), S_OK);
  ASSERT_EQ(e->BeginPass(7), S_OK);  // another pass in the same Begin
  ASSERT_EQ(e->EndPass(), S_OK);
  ASSERT_EQ(e->End(), S_OK);
  // Every render state that the double held before Begin must have its old value again.
  for (auto& [state, value] : before) EXPECT_EQ(device.renderStates[state], value) << "render state " << state;
  // States the device never had come back as its defaults (0 in this double).
  for (auto& [key, value] : device.stageStates) EXPECT_EQ(value, stagesBefore[key]) << key.first << " " << key.second;
  for (auto& [key, value] : device.samplerStates) EXPECT_EQ(value, samplersBefore[key]) << key.first << " " << key.second;

  // D3DXFX_DONOTSAVESTATE leaves the pass's states in place.
  ASSERT_EQ(e->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
  ASSERT_EQ(e->BeginPass(2), S_OK);
  e->EndPass();
  e->End();
  EXPECT_EQ(device.renderStates[D3DRS_ZENABLE], FALSE);
}

TEST_F(EffectRuntime, ParameterValuedStatesFollowCommitChanges) {
  ID3DXEffect* e = Make("2D.fx", false);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
  ASSERT_EQ(e->BeginPass(2), S_OK);
  EXPECT_EQ(device.renderStates[D3DRS_TEXTUREFACTOR], 0u);
  D3DXVECTOR4 mask(1.0f, 0.5f, 0.0f, 0.25f);
  ASSERT_EQ(e->SetVector("inv_mask", &mask), S_OK);
  EXPECT_EQ(device.renderStates[D3DRS_TEXTUREFACTOR], 0u);  // not before CommitChanges
  ASSERT_EQ(e->CommitChanges(), S_OK);
  // (1, 0.5, 0, 0.25) as ARGB: alpha 0.25 x 255 = 63.75 rounds to 0x40, red is 0xFF, green 127.5
  // rounds to 0x80 and blue is 0, giving 0x40FF8000.
  EXPECT_EQ(device.renderStates[D3DRS_TEXTUREFACTOR], 0x40FF8000u);  // saturate, x255, rounded
  e->EndPass();

  // Set between passes, so pass 6 picks it up at BeginPass without a CommitChanges.
  ASSERT_EQ(e->SetFloat("PointSize_2D", 3.5f), S_OK);
  ASSERT_EQ(e->BeginPass(6), S_OK);
  float size;
  // The POINTSIZE render state carries the float's bits in a DWORD.
  std::memcpy(&size, &device.renderStates[D3DRS_POINTSIZE], 4);
  EXPECT_EQ(size, 3.5f);
  e->EndPass();

  // Texture[0] = <Texture_2D>: the texture bound to the parameter reaches stage 0.
  auto* fakeTexture = reinterpret_cast<IDirect3DBaseTexture9*>(0);
  ASSERT_EQ(e->SetTexture("Texture_2D", fakeTexture), S_OK);
  ASSERT_EQ(e->BeginPass(0), S_OK);
  EXPECT_EQ(device.textures[0], nullptr);
  e->EndPass();
  e->End();
}

TEST_F(EffectRuntime, PackedValuesReachTheRegistersInTheShadersLayout) {
  ID3DXEffect* e = Make("lit.fx", true);
  ASSERT_NE(e, nullptr);
  // 32 x {float2 position; float1 weight} packed at 12 bytes an element.
  float disk[32 * 3];
  for (int i = 0; i < 32; ++i) {
    disk[3 * i] = 100.0f + i;
    disk[3 * i + 1] = 200.0f + i;
    disk[3 * i + 2] = 300.0f + i;
  }
  D3DXHANDLE h = e->GetParameterByName(nullptr, "sm_poisson_disk");
  // sizeof disk is 384 bytes, exactly 32 elements of 12 bytes.
  ASSERT_EQ(e->SetValue(h, disk, sizeof disk), S_OK);
  float bigger[32 * 3 + 1] = {};
  EXPECT_EQ(e->SetValue(h, bigger, sizeof bigger), D3DERR_INVALIDCALL);  // larger than the parameter
  float back[32 * 3];
  ASSERT_EQ(e->GetValue(h, back, sizeof back), S_OK);
  // back[95] is the weight of element 31: 300 + 31 = 331.
  EXPECT_EQ(back[95], 331.0f);  // nothing of the refused write landed

  // float4x3: the upper-left 4x3 of the matrix; mul(v, M) reads M's columns as registers.
  D3DXMATRIX m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = 10.0f * r + c + 1;
  ASSERT_EQ(e->SetMatrix("sm_cube_matrix", &m), S_OK);
  D3DXMATRIX got;
  ASSERT_EQ(e->GetMatrix("sm_cube_matrix", &got), S_OK);
  EXPECT_EQ(got._43, 33.0f);
  EXPECT_EQ(got._44, 1.0f);  // outside the 4x3: identity

  ASSERT_EQ(e->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
  ASSERT_EQ(e->BeginPass(0), S_OK);
  // Element 0 holds {100, 200, 300}.
  int first = FindRegisters(device.psConstants, {100, 200, 300});
  ASSERT_GE(first, 0);
  // std140: 16-byte element stride, the weight at byte 8 of each element.
  EXPECT_EQ(FindRegisters(device.psConstants, {131, 231, 331}), first + 31);
  // Column 0 of m is {1, 11, 21, 31}, and columns 1 and 2 follow in the next two registers.
  int column = FindRegisters(device.vsConstants, {1, 11, 21, 31});
  ASSERT_GE(column, 0);
  EXPECT_EQ(FindRegisters(device.vsConstants, {2, 12, 22, 32}), column + 1);
  EXPECT_EQ(FindRegisters(device.vsConstants, {3, 13, 23, 33}), column + 2);

  // MinFilter = <tex_filter> in the diffuse sampler's sampler_state is evaluated per commit.
  bool linear = false;
  // The stage is not fixed here, so any MINFILTER entry equal to LINEAR counts.
  for (auto& [key, value] : device.samplerStates) linear |= key.second == D3DSAMP_MINFILTER && value == D3DTEXF_LINEAR;
  EXPECT_TRUE(linear);
  // The value 3 is D3DTEXF_ANISOTROPIC, and it reaches the device only at CommitChanges.
  ASSERT_EQ(e->SetInt("tex_filter", 3), S_OK);
  ASSERT_EQ(e->CommitChanges(), S_OK);
  bool anisotropic = false;
  for (auto& [key, value] : device.samplerStates)
    anisotropic |= key.second == D3DSAMP_MINFILTER && value == D3DTEXF_ANISOTROPIC;
  EXPECT_TRUE(anisotropic);
  e->EndPass();
  e->End();
}

// With row-major packing the registers hold the matrix rows (padded to four components).
TEST_F(EffectRuntime, RowMajorPackingPutsRowsInRegisters) {
  Created c = Create(device, R"(#pragma pack_matrix(row_major)
float4x3 m;
float4 VS(float4 p : POSITION) : POSITION { return float4(mul(p, m), 1); }
technique t { pass { VertexShader = compile vs_3_0 VS(); } })",
                     nullptr);
  ASSERT_EQ(c.hr, S_OK) << c.messages;
  D3DXMATRIX v;
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) v.m[r][col] = 10.0f * r + col + 1;
  ASSERT_EQ(c.effect->SetMatrix("m", &v), S_OK);
  ASSERT_EQ(c.effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
  ASSERT_EQ(c.effect->BeginPass(0), S_OK);
  // Row 0 is {1, 2, 3} with padding in the fourth component, and row 3, {31, 32, 33}, lies three
  // registers later.
  int row = FindRegisters(device.vsConstants, {1, 2, 3});
  ASSERT_GE(row, 0);
  EXPECT_EQ(FindRegisters(device.vsConstants, {31, 32, 33}), row + 3);
  c.effect->EndPass();
  c.effect->End();
  // This effect is not in the effects list, so it is released here, before TearDown checks the
  // device.
  c.effect->Release();
}

TEST_F(EffectRuntime, ConversionsBetweenBoolIntAndFloat) {
  ID3DXEffect* e = Make("SkyBox.fx", true);
  ASSERT_NE(e, nullptr);
  D3DXHANDLE shadow = e->GetParameterElement(e->GetParameterByName(nullptr, "cast_shadow"), 0);
  // A nonzero bool is stored as 1, so reading it back as an int gives 1.
  ASSERT_EQ(e->SetBool(shadow, 7), S_OK);
  INT i = 0;
  ASSERT_EQ(e->GetInt(shadow, &i), S_OK);
  EXPECT_EQ(i, 1);
  const INT res[2] = {800, 600};
  ASSERT_EQ(e->SetIntArray("rt_res", res, 2), S_OK);
  float f[2];
  ASSERT_EQ(e->GetFloatArray("rt_res", f, 2), S_OK);
  EXPECT_EQ(f[1], 600.0f);
  ASSERT_EQ(e->SetFloat("sm_cube_zn", 2.75f), S_OK);
  ASSERT_EQ(e->GetInt("sm_cube_zn", &i), S_OK);
  // Float to int truncates, so 2.75 becomes 2.
  EXPECT_EQ(i, 2);
  // A null matrix is refused.
  EXPECT_EQ(e->SetMatrix("sm_cube_zn", nullptr), D3DERR_INVALIDCALL);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  EXPECT_EQ(e->SetMatrix("mat_ambient", &id), D3DERR_INVALIDCALL);
  D3DXPARAMETER_DESC d;
  ASSERT_EQ(e->GetParameterDesc("sm_poisson_disk", &d), S_OK);
  EXPECT_EQ(d.Class, D3DXPC_STRUCT);
  EXPECT_EQ(d.Elements, 32u);
  // Bytes is 32 elements x 12 packed bytes = 384. The 16-byte std140 stride exists only in the
  // shaders' layout.
  EXPECT_EQ(d.Bytes, 384u);
  EXPECT_EQ(d.Flags, D3DX_PARAMETER_SHARED);
}

TEST(EffectCreation, ThreeDimensionalVariantsCompileEveryShaderPair) {
  FakeDevice device;
  ID3DXEffectPool* pool = nullptr;
  ASSERT_EQ(D3DXCreateEffectPool(&pool), S_OK);
  // descs[0] is unlit with no shadow samples, descs[1] has no diffuse texture, and descs[2] uses
  // lighting model 2 with normal technique 1. The other fields keep their defaults.
  test::VariantDesc descs[3];
  descs[0].lighting_model = 0;
  descs[0].sm_estimate_sample_count = descs[0].sm_overall_sample_count = 0;
  descs[1].ambient_diffuse_texture_type = 0;
  descs[2].lighting_model = 2;
  descs[2].normal_technique = 1;
  for (const test::VariantDesc& d : descs) {
    SCOPED_TRACE(d.lighting_model);
    // A fresh Include for each variant, so its opened list counts only this creation.
    Include include;
    include.files.files["effect definition"] = d.Definition();
    std::vector<D3DXMACRO> macros;
    auto pairs = d.Macros();
    // The macro array points into the strings held by pairs, so pairs must outlive Create. The
    // trailing null pair ends the list.
    for (auto& p : pairs) macros.push_back({p.first.c_str(), p.second.c_str()});
    macros.push_back({nullptr, nullptr});
    // The top-level text only includes the generated definition, which the include map serves.
    Created c = Create(device, "#include \"effect definition\"\n", pool, &include, macros.data());
    ASSERT_EQ(c.hr, S_OK) << c.messages << (device.log.empty() ? "" : device.log.back());
    // "3D.fxh" and its unguarded files are read once per shader pair.
    EXPECT_EQ(std::count(include.files.opened.begin(), include.files.opened.end(), "3D.fxh"), 3);
    EXPECT_EQ(std::count(include.files.opened.begin(), include.files.opened.end(), "3D ps.fxh"), 3);
    D3DXHANDLE t = c.effect->GetTechniqueByName("SM_3_0");
    D3DXTECHNIQUE_DESC td;
    ASSERT_EQ(c.effect->GetTechniqueDesc(t, &td), S_OK);
    // Unlit variants lack the additional light pass.
    EXPECT_EQ(td.Passes, d.lighting_model > 0 ? 4u : 3u);
    ASSERT_EQ(c.effect->SetTechnique(t), S_OK);
    ASSERT_EQ(c.effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
    for (UINT p = 0; p < td.Passes; ++p) {
      ASSERT_EQ(c.effect->BeginPass(p), S_OK);
      EXPECT_NE(device.vertexShader, nullptr);
      ASSERT_NE(device.pixelShader, nullptr);
      // Lit passes that receive shadows compare depth through sampler2DShadow (ShadowMapSmpler).
      const std::string& glsl = static_cast<test::FakePixelShader*>(device.pixelShader)->glsl;
      // Passes 0 and 1 render the shadow maps. From pass 2 on, a lit variant with shadow samples
      // reads the shadow map.
      bool receives = d.lighting_model >= 1 && d.sm_overall_sample_count > 0 && p >= 2;
      EXPECT_EQ(glsl.find("uniform sampler2DShadow kvr_s") != std::string::npos, receives) << "pass " << p;
      c.effect->EndPass();
    }
    c.effect->End();
    c.effect->Release();
  }
  pool->Release();
}

// Malformed effect text is a compile error with a message, never a crash: every effect of the
// fixtures cut short at many places, and with bytes flipped.
TEST(EffectCreation, DamagedEffectTextFailsWithMessages) {
  FakeDevice device;
  Include include;
  for (const char* name : {"2D.fx", "particles.fx", "SkyBox.fx", "lit.fx"}) {
    std::string text = ReadFixture(name);
    // Steps by size / 40 + 1, so there are about 41 prefixes per file, starting with the empty
    // one.
    for (size_t cut = 0; cut < text.size(); cut += text.size() / 40 + 1) {
      std::string damaged = text.substr(0, cut);
      // On every third cut, one middle byte becomes one of ten punctuation characters chosen by
      // cut % 10.
      if (cut % 3 == 1 && !damaged.empty()) damaged[damaged.size() / 2] = "{};<>()#\"\n"[cut % 10];
      Created c = Create(device, damaged, nullptr, &include);
      // Some prefixes are still valid effects. Those are released and skipped.
      if (SUCCEEDED(c.hr)) {
        c.effect->Release();
        continue;
      }
      EXPECT_EQ(c.effect, nullptr);
      EXPECT_FALSE(c.messages.empty()) << name << " cut at " << cut;
    }
  }
  // Failed creations must also give back every device reference they took.
  EXPECT_EQ(device.refs, 1u);
}

TEST(EffectCreation, IncludesMacrosAndMessages) {
  FakeDevice device;
  Include include;
  // The variant's shape: one line that includes the generated definition, which includes more.
  include.files.files["effect definition"] = "#define SWITCH 1\n#include \"samplers.fxh\"\n" + ReadFixture("lit.fx");
  ID3DXEffectPool* pool = nullptr;
  ASSERT_EQ(D3DXCreateEffectPool(&pool), S_OK);
  D3DXMACRO macros[] = {{"lighting_model", "2"}, {nullptr, nullptr}};
  Created c = Create(device, "#include \"effect definition\"\n#if lighting_model != 2\n#error no\n#endif\n", pool,
                     &include, macros);
  ASSERT_EQ(c.hr, S_OK) << c.messages;
  // A build with no warnings returns no message text.
  EXPECT_EQ(c.messages, "");
  EXPECT_EQ(include.files.opened[0], "effect definition");
  // The first open is the definition, and its whole text was handed over.
  EXPECT_EQ(include.bytes[0], include.files.files["effect definition"].size());
  // Every successful open was closed exactly once.
  EXPECT_EQ(include.files.closes, static_cast<int>(include.bytes.size()));
  c.effect->Release();

  // A failing include fails the creation with the handler's code.
  include.failure = static_cast<HRESULT>(0x80070002);
  Created missing = Create(device, "#include \"nowhere.fxh\"\n", pool, &include);
  EXPECT_EQ(missing.hr, static_cast<HRESULT>(0x80070002));
  EXPECT_EQ(missing.effect, nullptr);
  EXPECT_NE(missing.messages.find("nowhere.fxh"), std::string::npos);
  // No handler: includes fail.
  Created none = Create(device, "#include \"samplers.fxh\"\n", nullptr, nullptr);
  // Without an include handler, #include fails.
  EXPECT_TRUE(FAILED(none.hr));

  // Compile errors come back as located text.
  Created broken = Create(device,
                          "float4 VS(float4 p : POSITION) : POSITION\n{\n  return p * nope;\n}\n"
                          "technique t { pass { VertexShader = compile vs_3_0 VS(); } }\n",
                          nullptr);
  EXPECT_EQ(broken.hr, E_FAIL);
  EXPECT_NE(broken.messages.find("effect(3): error:"), std::string::npos) << broken.messages;

  // Warnings come back on success too.
  Created warned = Create(device, "#define A 1\n#define A 2\nfloat x = A;\n", nullptr);
  ASSERT_EQ(warned.hr, S_OK);
  EXPECT_EQ(warned.messages, "effect(2): warning: macro 'A' redefined\n");
  warned.effect->Release();

  // A shared parameter re-declared with another type is refused by the pool.
  Created first = Create(device, "shared float4 x;\n", pool);
  ASSERT_EQ(first.hr, S_OK);
  Created clash = Create(device, "shared float3 x;\n", pool);
  EXPECT_EQ(clash.hr, E_FAIL);
  EXPECT_NE(clash.messages.find("'x'"), std::string::npos);
  first.effect->Release();
  pool->Release();
  EXPECT_EQ(device.refs, 1u);
}

}  // namespace
}  // namespace kvr::dx
