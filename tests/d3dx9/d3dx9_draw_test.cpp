// D3DX on the real GL device: effects draw what their parameters say, shared values cross the
// pool, fixed-function passes follow parameter-valued states, textures load from image files
// and the system font lights the pixels of its text.
#include "effect_fixtures.h"
#include "gl_device.h"

#include <stb_image_write.h>

namespace {

using kvr::dx::test::FixtureIncludes;
using kvr::dx::test::ReadFixture;

// Serves #include requests by name from the in-memory FixtureIncludes map; the include type and
// parent are ignored, and an unknown name gives E_FAIL. The returned pointer points into the map's
// string, so the entry must not change until the effect is created; Close has nothing to free.
struct Include final : ID3DXInclude {
  FixtureIncludes files;
  HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* n) override {
    auto it = files.files.find(name);
    if (it == files.files.end()) return E_FAIL;
    *data = it->second.data();
    *n = static_cast<UINT>(it->second.size());
    return S_OK;
  }
  HRESULT Close(LPCVOID) override { return S_OK; }
};

// Moves a unit quad by world_matrix (row vectors) and colours it from shared and own values.
const char* kQuadEffect = R"(
#include "shared variables.fxh"
struct VIN { float3 p : POSITION; };
struct VOUT { float4 p : POSITION; float4 c : COLOR0; };
VOUT VS(VIN v) { VOUT o; o.p = mul(float4(v.p, 1), world_matrix); o.c = float4(1, 1, 1, 1); return o; }
float4 Shared_PS(VOUT i) : COLOR0 { return mat_ambient; }
float4 Disk_PS(VOUT i, uniform int k) : COLOR0 { return float4(sm_poisson_disk[k].position, sm_poisson_disk[k].weight, 1); }
technique Shared { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 Shared_PS();
                          ZEnable = FALSE; CullMode = NONE; AlphaBlendEnable = FALSE; } }
technique Disk { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 Disk_PS(1);
                        ZEnable = FALSE; CullMode = NONE; AlphaBlendEnable = FALSE; } }
)";

// Adds a position-only declaration (three floats, 12 bytes a vertex), one effect pool shared by
// effects made with pooled = true, and the list of effects Make created.
class D3DXDraw : public GlDevice {
 protected:
  void SetUp() override {
    GlDevice::SetUp();
    // An ASSERT in the base SetUp returns only from it, so without this check device_ could be
    // null below.
    if (HasFatalFailure()) return;
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl_), D3D_OK);
    ASSERT_EQ(D3DXCreateEffectPool(&pool_), S_OK);
  }
  void TearDown() override {
    // Effects are released before the pool they share, and the declaration is unbound before its
    // release. All of this happens ahead of the base TearDown, whose device reference check comes
    // last.
    for (ID3DXEffect* e : effects_) e->Release();
    if (pool_) pool_->Release();
    if (decl_) {
      device_->SetVertexDeclaration(nullptr);
      decl_->Release();
    }
    GlDevice::TearDown();
  }
  // Compiles text with the fixture include handler, and the failure message carries the compiler
  // errors and the shader log. Each created effect is kept for TearDown to release; null is
  // returned on failure, so callers assert on it.
  ID3DXEffect* Make(const std::string& text, bool pooled) {
    ID3DXEffect* e = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffect(device_, text.data(), static_cast<UINT>(text.size()), nullptr, &include_, 0,
                                  pooled ? pool_ : nullptr, &e, &errors);
    EXPECT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "") << KvrD3D9GetShaderLog();
    if (errors) errors->Release();
    if (e) effects_.push_back(e);
    return e;
  }
  // Clears to black and draws the quad [x0, x1] x [-1, 1] in clip space with pass 0 of `technique`.
  void DrawQuad(ID3DXEffect* e, const char* technique) {
    // Four strip vertices (-1,-1), (0,-1), (-1,1), (0,1): with an identity world_matrix this fills
    // columns 0 to 31 of the 64-wide back buffer, so column 10 is inside and column 50 outside.
    const float quad[] = {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, 1, 0};  // left half, moved by world_matrix
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->SetVertexDeclaration(decl_), D3D_OK);
    ASSERT_EQ(e->SetTechnique(technique), S_OK);
    // With D3DXFX_DONOTSAVESTATE the pass's states stay set on the device after End.
    ASSERT_EQ(e->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
    ASSERT_EQ(e->BeginPass(0), S_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 12), D3D_OK);
    e->EndPass();
    e->End();
    device_->EndScene();
  }
  Include include_;
  ID3DXEffectPool* pool_ = nullptr;
  IDirect3DVertexDeclaration9* decl_ = nullptr;
  std::vector<ID3DXEffect*> effects_;
};

// sky and quad share the pool and flat does not. Values set through sky reach quad's shared
// parameters, while sky's handle used on flat is refused.
TEST_F(D3DXDraw, SharedValueSetThroughAnotherEffectColoursThePixels) {
  ID3DXEffect* sky = Make(ReadFixture("SkyBox.fx"), true);
  ID3DXEffect* quad = Make(kQuadEffect, true);
  ID3DXEffect* flat = Make(ReadFixture("2D.fx"), false);
  ASSERT_TRUE(sky && quad && flat);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  D3DXVECTOR4 colour(1.0f, 0.5f, 0.25f, 1.0f);
  ASSERT_EQ(sky->SetMatrix(sky->GetParameterByName(nullptr, "world_matrix"), &id), S_OK);
  ASSERT_EQ(sky->SetVector(sky->GetParameterByName(nullptr, "mat_ambient"), &colour), S_OK);
  EXPECT_EQ(flat->SetVector(sky->GetParameterByName(nullptr, "mat_ambient"), &colour), D3DERR_INVALIDCALL);
  DrawQuad(quad, "Shared");
  std::vector<D3DCOLOR> px = BackBuffer();
  // (1, 0.5, 0.25, 1) becomes 0xFF, 0x80, 0x40 per channel; the tolerance of 1 covers 0.5 * 255 =
  // 127.5 rounding either way.
  EXPECT_LE(ColorDistance(px[32 * kSize + 10], 0xFFFF8040), 1) << std::hex << px[32 * kSize + 10];
  EXPECT_EQ(px[32 * kSize + 50], 0xFF000000u);
}

TEST_F(D3DXDraw, StructArrayBySetValueAndMatrixBySetMatrix) {
  ID3DXEffect* e = Make(kQuadEffect, true);
  ASSERT_NE(e, nullptr);
  // 32 elements of three floats each, so element 1 starts at float index 3.
  float disk[32 * 3] = {};
  disk[3] = 0.25f;  // element 1: position (0.25, 0.75), weight 0.5, packed 12 bytes an element
  disk[4] = 0.75f;
  disk[5] = 0.5f;
  ASSERT_EQ(e->SetValue("sm_poisson_disk", disk, sizeof disk), S_OK);
  // Row vectors: the translation in the fourth row moves the left-half quad to the right half.
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 1.0f, 0.0f, 0.0f);
  ASSERT_EQ(e->SetMatrix("world_matrix", &move), S_OK);
  DrawQuad(e, "Disk");
  std::vector<D3DCOLOR> px = BackBuffer();
  EXPECT_EQ(px[32 * kSize + 10], 0xFF000000u);
  // (0.25, 0.75, 0.5) gives channels 0x40, 0xBF and 0x80, that is 0xFF40BF80; column 10 stays
  // black because the quad moved.
  EXPECT_LE(ColorDistance(px[32 * kSize + 50], 0xFF40BF80), 1) << std::hex << px[32 * kSize + 50];
}

TEST_F(D3DXDraw, ThreeDimensionalVariantsCompileOnTheDeviceAndDraw) {
  // lit keeps the VariantDesc defaults; ambient zeroes its lighting model, its ambient/diffuse
  // texture type and both sample counts.
  kvr::dx::test::VariantDesc lit, ambient;
  ambient.lighting_model = 0;
  ambient.ambient_diffuse_texture_type = 0;
  ambient.sm_estimate_sample_count = ambient.sm_overall_sample_count = 0;
  ID3DXEffect* effects[2] = {};
  for (int i = 0; i < 2; ++i) {
    const kvr::dx::test::VariantDesc& d = i == 0 ? lit : ambient;
    // Each variant's definition is stored under the include name before its create, and the effect
    // text only includes it.
    include_.files.files["effect definition"] = d.Definition();
    auto pairs = d.Macros();
    std::vector<D3DXMACRO> macros;
    // The macros hold c_str pointers into pairs, which lives until after D3DXCreateEffect in this
    // iteration; the list ends with a null pair.
    for (auto& p : pairs) macros.push_back({p.first.c_str(), p.second.c_str()});
    macros.push_back({nullptr, nullptr});
    const char* text = "#include \"effect definition\"\n";
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device_, text, static_cast<UINT>(strlen(text)), macros.data(), &include_, 0xC00, pool_,
                               &effects[i], &errors),
              S_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "") << KvrD3D9GetShaderLog();
    effects_.push_back(effects[i]);
  }
  // The ambient variant's first light pass writes mat_ambient.
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  D3DXVECTOR4 ambientColour(0.0f, 0.25f, 1.0f, 1.0f);
  for (const char* m : {"world_matrix", "view_matrix", "projection_matrix"}) ASSERT_EQ(effects[1]->SetMatrix(m, &id), S_OK);
  // Both variants use pool_, so the mat_ambient set on effects[0] is what effects[1] reads.
  ASSERT_EQ(effects[0]->SetVector("mat_ambient", &ambientColour), S_OK);  // shared through the pool
  // A strip covering all of clip space at depth 0.5.
  const float quad[] = {-1, -1, 0.5f, 1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f};
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->SetVertexDeclaration(decl_), D3D_OK);
  ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);  // the passes leave culling to the caller
  ASSERT_EQ(effects[1]->SetTechnique("SM_3_0"), S_OK);
  ASSERT_EQ(effects[1]->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
  // Pass 2 is drawn directly; the expected colour (0, 0.25, 1) is 0xFF0040FF at pixel (20, 20).
  ASSERT_EQ(effects[1]->BeginPass(2), S_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 12), D3D_OK);
  effects[1]->EndPass();
  effects[1]->End();
  device_->EndScene();
  // BackBuffer is read a second time only for the failure message.
  EXPECT_LE(ColorDistance(BackBuffer()[20 * kSize + 20], 0xFF0040FF), 1) << std::hex << BackBuffer()[20 * kSize + 20];
}

// A ps_3_0 read of a D24X8 texture through a comparison sampler answers Direct3D 9's depth test:
// 1 where the reference is nearer than the stored depth, 0 where farther, and a reference beyond
// 1.0 compares as 1.0.
TEST_F(D3DXDraw, ComparisonSamplerReadsADepthTextureAsTheDepthTest) {
  // probe.xy picks the texel and probe.z is the reference; .rrrr copies the comparison result to
  // every channel, so each pixel is white or black.
  const char* text = R"(
texture2D depth_map;
float4 probe;  // u, v, reference
sampler2DShadow DepthSampler = sampler_state
{
  Texture = <depth_map>;
  AddressU = CLAMP;
  AddressV = CLAMP;
  MagFilter = POINT;
  MinFilter = POINT;
  MipFilter = NONE;
};
struct VIN { float3 p : POSITION; };
struct VOUT { float4 p : POSITION; };
VOUT VS(VIN v) { VOUT o; o.p = float4(v.p, 1); return o; }
float4 PS(VOUT i) : COLOR0 { return tex2Dlod(DepthSampler, float4(probe.xy, probe.z, 0)).rrrr; }
technique T { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS();
                     ZEnable = FALSE; CullMode = NONE; AlphaBlendEnable = FALSE; } }
)";
  ID3DXEffect* e = Make(text, false);
  ASSERT_NE(e, nullptr);
  // Left half of the map at depth 0.5, right half cleared to 1.0.
  IDirect3DTexture9 *depth = nullptr, *colour = nullptr;
  // The colour target is 16x16 like the depth texture, so the two can be bound together for the
  // clears.
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT, &depth, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &colour, nullptr),
            D3D_OK);
  IDirect3DSurface9 *depthSurface = nullptr, *colourSurface = nullptr, *backBuffer = nullptr, *backDepth = nullptr;
  depth->GetSurfaceLevel(0, &depthSurface);
  colour->GetSurfaceLevel(0, &colourSurface);
  // These Get calls add references, which are released with the rest at the end.
  device_->GetRenderTarget(0, &backBuffer);
  device_->GetDepthStencilSurface(&backDepth);
  device_->SetRenderTarget(0, colourSurface);
  device_->SetDepthStencilSurface(depthSurface);
  const D3DRECT left{0, 0, 8, 16};
  // The whole map is cleared to 1.0, then columns 0 to 7 to 0.5; u 0.25 lands in column 4 and u
  // 0.75 in column 12.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
  // The back buffer and its depth surface are bound again before drawing, because the depth
  // texture is sampled here, not bound as depth.
  device_->SetRenderTarget(0, backBuffer);
  device_->SetDepthStencilSurface(backDepth);
  ASSERT_EQ(e->SetTexture("depth_map", depth), S_OK);
  struct Case {
    float u, reference;
    D3DCOLOR expected;
  } cases[] = {{0.25f, 0.25f, 0xFFFFFFFF}, {0.25f, 0.75f, 0xFF000000}, {0.75f, 0.75f, 0xFFFFFFFF},
               {0.75f, 1.5f, 0xFFFFFFFF}, {0.25f, 1.5f, 0xFF000000}};  // the back buffer keeps no alpha
  // Traced case by case: reference 0.25 against 0.5 passes, 0.75 against 0.5 fails, 0.75 against
  // 1.0 passes, and 1.5 compares as 1.0, so it passes against 1.0 and fails against 0.5.
  for (const Case& c : cases) {
    const D3DXVECTOR4 probe(c.u, 0.5f, c.reference, 0);
    ASSERT_EQ(e->SetVector("probe", &probe), S_OK);
    DrawQuad(e, "T");
    // Pixel (10, 32) lies inside the left-half quad that DrawQuad draws.
    const D3DCOLOR got = BackBuffer()[32 * kSize + 10];
    EXPECT_LE(ColorDistance(got, c.expected), 1) << std::hex << got << " at u " << c.u << " reference " << c.reference;
  }
  // Stage 0 is unbound before the depth texture is released.
  device_->SetTexture(0, nullptr);
  for (IUnknown* u : std::initializer_list<IUnknown*>{depthSurface, colourSurface, backBuffer, backDepth, depth, colour})
    u->Release();
}

// The vector image effect's kind of pass: a vs_1_1 shader with out parameters writing PSIZE and
// COLOR0 for the fixed-function pixel stages.
TEST_F(D3DXDraw, PointShaderWritesSizeAndColourForTheFixedFunctionStages) {
  // No technique is set, so the effect's current one, _2D, is used; Begin with flags 0 saves the
  // device state that End restores.
  ID3DXEffect* e = Make(R"(
#include "shared variables.fxh"
float1 _2D_size = 5;
float4 Point2D_VS(float3 p : POSITION, out float size : PSIZE, out float4 colour : COLOR0) : POSITION
{
    size = _2D_size;
    colour = float4(0.25, 0.5, 1, 1);
    return float4(p, 1);
}
technique _2D { pass points {
    VertexShader = compile vs_1_1 Point2D_VS(); PixelShader = NULL; ZEnable = FALSE; CullMode = NONE;
    AlphaBlendEnable = FALSE; ColorOp[0] = SELECTARG1; ColorArg1[0] = DIFFUSE; AlphaOp[0] = DISABLE;
    ColorOp[1] = DISABLE; } })",
                        true);
  ASSERT_NE(e, nullptr);
  // A single point at the clip-space origin, the centre of the 64x64 back buffer.
  const float point[] = {0.0f, 0.0f, 0.5f};
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->SetVertexDeclaration(decl_), D3D_OK);
  ASSERT_EQ(e->Begin(nullptr, 0), S_OK);
  ASSERT_EQ(e->BeginPass(0), S_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, point, 12), D3D_OK);
  e->EndPass();
  e->End();
  device_->EndScene();
  std::vector<D3DCOLOR> px = BackBuffer();
  int lit = 0;
  // Scans a 16x16 window around the centre. Alpha is masked off for the lit test and forced to
  // 0xFF for the colour test, where (0.25, 0.5, 1) is 0xFF4080FF.
  for (UINT y = 24; y < 40; ++y)
    for (UINT x = 24; x < 40; ++x)
      if ((px[y * kSize + x] & 0xFFFFFF) != 0) {
        ++lit;
        EXPECT_LE(ColorDistance(px[y * kSize + x] | 0xFF000000, 0xFF4080FF), 1);
      }
  EXPECT_EQ(lit, 25);  // a 5 x 5 point
}

TEST_F(D3DXDraw, EffectsFromTheModulesResources) {
  ID3DXEffect* e = nullptr;
  ID3DXBuffer* errors = nullptr;
  // Resources are looked up by ID with the null module handle; when the compiler has no messages,
  // the errors buffer stays null.
  ASSERT_EQ(D3DXCreateEffectFromResourceA(device_, nullptr, MAKEINTRESOURCE(101), nullptr, nullptr, 0x1800, nullptr, &e,
                                          &errors),
            S_OK);
  EXPECT_EQ(errors, nullptr);  // no messages: no buffer
  EXPECT_NE(e->GetParameterByName(nullptr, "PointSize_2D"), nullptr);
  EXPECT_EQ(e->SetTechnique("_2D"), S_OK);
  e->Release();
  ASSERT_EQ(D3DXCreateEffectFromResourceA(device_, nullptr, MAKEINTRESOURCE(103), nullptr, nullptr, 0x1800, nullptr, &e,
                                          nullptr),
            S_OK);
  EXPECT_NE(e->GetTechniqueByName("Sprite_FFP"), nullptr);
  e->Release();
  // An ID with no resource behind it gives D3DXERR_INVALIDDATA.
  EXPECT_EQ(D3DXCreateEffectFromResourceA(device_, nullptr, MAKEINTRESOURCE(999), nullptr, nullptr, 0, nullptr, &e,
                                          nullptr),
            D3DXERR_INVALIDDATA);
}

TEST_F(D3DXDraw, FixedFunctionPassFollowsTextureFactorAfterCommitChanges) {
  // TextureFactor is bound to the factor parameter, so the stage 0 colour is that parameter's
  // value, red at first.
  ID3DXEffect* e = Make(R"(
float4 factor = {1, 0, 0, 1};
technique T { pass {
  VertexShader = NULL; PixelShader = NULL; ZEnable = FALSE; CullMode = NONE; AlphaBlendEnable = FALSE;
  ColorOp[0] = SELECTARG1; ColorArg1[0] = TFACTOR; AlphaOp[0] = SELECTARG1; AlphaArg1[0] = TFACTOR;
  ColorOp[1] = DISABLE; TextureFactor = <factor>; } })",
                        false);
  ASSERT_NE(e, nullptr);
  struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
  } quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF}, {63.5f, -0.5f, 0, 1, 0xFFFFFFFF}, {-0.5f, 63.5f, 0, 1, 0xFFFFFFFF},
               {63.5f, 63.5f, 0, 1, 0xFFFFFFFF}};
  // The quad's pre-transformed corners at -0.5 and 63.5 cover every pixel, so no Clear is needed
  // before pixel 0 is checked.
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(e->Begin(nullptr, 0), S_OK);
  ASSERT_EQ(e->BeginPass(0), S_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  device_->EndScene();
  EXPECT_EQ(BackBuffer()[0] | 0xFF000000u, 0xFFFF0000u);  // the back buffer keeps no alpha
  D3DXVECTOR4 green(0, 1, 0, 1);
  ASSERT_EQ(e->SetVector("factor", &green), S_OK);
  // Inside an open pass, the new value reaches the device through CommitChanges before the next
  // draw.
  ASSERT_EQ(e->CommitChanges(), S_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  device_->EndScene();
  EXPECT_EQ(BackBuffer()[0] | 0xFF000000u, 0xFF00FF00u);
  e->EndPass();
  e->End();
  DWORD factor = 0;
  device_->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
  EXPECT_EQ(factor, 0xFFFFFFFFu);  // Begin(0) ... End restored the device default
}

TEST_F(D3DXDraw, ParticlePassThroughShaderFeedsTheFixedFunctionStages) {
  ID3DXEffect* e = Make(ReadFixture("particles.fx"), false);
  ASSERT_NE(e, nullptr);
  // The position is POSITION rather than POSITIONT, so the vertices go through the technique's
  // vertex shader.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl), D3D_OK);
  IDirect3DTexture9* white = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white), S_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(white->LockRect(0, &lr, nullptr, 0), D3D_OK);
  *static_cast<DWORD*>(lr.pBits) = 0xFFFFFFFF;
  white->UnlockRect(0);
  ASSERT_EQ(e->SetTexture("sprite", white), S_OK);
  struct V {
    float x, y, z, w;
    D3DCOLOR c;
    float u, v;
  } quad[4] = {{-1, -1, 0.5f, 1, 0xFF2040C0, 0, 1}, {1, -1, 0.5f, 1, 0xFF2040C0, 1, 1},
               {-1, 1, 0.5f, 1, 0xFF2040C0, 0, 0}, {1, 1, 0.5f, 1, 0xFF2040C0, 1, 0}};
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->SetVertexDeclaration(decl), D3D_OK);
  ASSERT_EQ(e->SetTechnique("Sprite_FFP"), S_OK);
  ASSERT_EQ(e->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
  ASSERT_EQ(e->BeginPass(0), S_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  e->EndPass();
  e->End();
  device_->EndScene();
  // inv_mask 0 + texture (white) x diffuse, blended over black with alpha 1.
  EXPECT_LE(ColorDistance(BackBuffer()[32 * kSize + 32] | 0xFF000000, 0xFF2040C0), 1);
  // The declaration and texture are unbound before they are released.
  device_->SetVertexDeclaration(nullptr);
  device_->SetTexture(0, nullptr);
  decl->Release();
  white->Release();
}

// stb_image_write callback that appends size bytes to the vector passed as context.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

TEST_F(D3DXDraw, TextureFromPngInMemoryWithMipChain) {
  // 4x4: left half red, right half blue, alpha 255.
  uint8_t rgba[4 * 4 * 4];
  // Columns 0 and 1 are red and columns 2 and 3 blue, in RGBA byte order.
  for (int i = 0; i < 16; ++i) {
    bool left = (i % 4) < 2;
    uint8_t p[4] = {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255), 255};
    std::memcpy(rgba + 4 * i, p, 4);
  }
  std::vector<uint8_t> png;
  // A stride of 0 makes stb treat the rows as packed, 16 bytes each.
  stbi_write_png_to_func(Append, &png, 4, 4, 4, rgba, 0);
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(png.data(), static_cast<UINT>(png.size()), &info), S_OK);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
  IDirect3DTexture9* t = nullptr;
  // D3DX_DEFAULT_NONPOW2 keeps the 4x4 size, and D3DX_DEFAULT levels builds the full chain 4x4,
  // 2x2, 1x1, hence 3 levels.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, png.data(), static_cast<UINT>(png.size()), D3DX_DEFAULT_NONPOW2,
                                                D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
            S_OK);
  EXPECT_EQ(t->GetLevelCount(), 3u);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[0], 0xFFFF0000u);
  EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[3], 0xFF0000FFu);
  t->UnlockRect(0);
  ASSERT_EQ(t->LockRect(2, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[0], 0xFF800080u);  // (255 + 255 + 0 + 0 + 2) / 4 = 128
  t->UnlockRect(2);
  ASSERT_EQ(D3DXFilterTexture(t, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), S_OK);
  t->Release();

  // Half the PNG's bytes must be rejected as invalid data.
  std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, cut.data(), static_cast<UINT>(cut.size()), 0, 0, 0, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                nullptr, &t),
            D3DXERR_INVALIDDATA);
}

// An image larger than the device's maximum texture size is refused before its pixels are decoded.
TEST_F(D3DXDraw, ImagesAboveTheDevicesMaximumTextureSizeAreRefused) {
  uint8_t rgba[8 * 8 * 4] = {};
  std::vector<uint8_t> png;
  stbi_write_png_to_func(Append, &png, 8, 8, 4, rgba, 0);
  // The caps edit limits textures to 4x4, below the 8x8 image; raising the limit to 8 lets the
  // same call succeed, and nullptr removes the edit.
  KvrD3D9SetCapsEdit([](D3DCAPS9* caps) { caps->MaxTextureWidth = caps->MaxTextureHeight = 4; });
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, png.data(), static_cast<UINT>(png.size()), 0, 0, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                nullptr, &t),
            D3DXERR_INVALIDDATA);
  // On refusal the output pointer is left null.
  EXPECT_EQ(t, nullptr);
  KvrD3D9SetCapsEdit([](D3DCAPS9* caps) { caps->MaxTextureWidth = caps->MaxTextureHeight = 8; });
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, png.data(), static_cast<UINT>(png.size()), 0, 0, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                nullptr, &t),
            S_OK);
  t->Release();
  KvrD3D9SetCapsEdit(nullptr);
}

TEST_F(D3DXDraw, TextureCreationDefaultsConversionAndResizing) {
  IDirect3DTexture9* t = nullptr;
  D3DSURFACE_DESC d;
  // Zero sizes and zero levels give a 1x1 texture with one level.
  ASSERT_EQ(D3DXCreateTexture(device_, 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), S_OK);
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 1u);
  EXPECT_EQ(t->GetLevelCount(), 1u);
  t->Release();
  // 6x3 DXT5 rounds up to 8x4, whose full chain 8x4, 4x2, 2x1, 1x1 has 4 levels.
  ASSERT_EQ(D3DXCreateTexture(device_, 6, 3, D3DX_DEFAULT, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &t), S_OK);
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 8u);  // block formats round up to 4
  EXPECT_EQ(d.Height, 4u);
  EXPECT_EQ(t->GetLevelCount(), 4u);
  t->Release();

  // A PPM resized to 8x2 and converted to L8 and to DXT1.
  std::string ppm = "P6 4 1 255\n";
  // Four grey pixels 0, 80, 160 and 240; the file is resized from 4x1 to 8x2.
  for (int i = 0; i < 4; ++i) ppm += std::string(3, static_cast<char>(i * 80));
  for (D3DFORMAT f : {D3DFMT_L8, D3DFMT_DXT1}) {
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, ppm.data(), static_cast<UINT>(ppm.size()), 8, 2, 1, 0, f,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &t),
              S_OK);
    // info describes the source file, so it reports X8R8G8B8 whatever format was requested.
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PPM);
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Format, f);
    EXPECT_EQ(d.Width, 8u);
    if (f == D3DFMT_L8) {
      D3DLOCKED_RECT lr;
      ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
      const uint8_t* row = static_cast<const uint8_t*>(lr.pBits);
      EXPECT_LT(row[0], row[7]);  // the grey ramp survives the resize
      t->UnlockRect(0);
    }
    t->Release();
  }
}

TEST_F(D3DXDraw, SystemFontDrawsHelloInsideItsBox) {
  ID3DXFont* font = nullptr;
  // Height 12 and width 7 set the box checked below: five characters span 35 columns.
  ASSERT_EQ(D3DXCreateFontA(device_, 12, 7, 400, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, "Lucida Console", &font),
            S_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  RECT r = {10, 20, 11, 21};
  // DT_NOCLIP lets the text overflow the 1x1 rectangle; DrawTextA returns the text height, 12 for
  // one line and 24 for two.
  EXPECT_EQ(font->DrawTextA(nullptr, "Hello", -1, &r, DT_NOCLIP, 0xFFFFFFFF), 12);
  RECT two = {0, 40, 1, 41};
  EXPECT_EQ(font->DrawTextA(nullptr, "a\nb", -1, &two, DT_NOCLIP, 0xFF00FF00), 24);
  device_->EndScene();
  std::vector<D3DCOLOR> px = BackBuffer();
  int lit = 0, outside = 0;
  // Only rows 0 to 39 are scanned, so the second text at row 40 never counts; any lit pixel
  // outside columns 10 to 44 and rows 20 to 31 fails the test.
  for (UINT y = 0; y < 40; ++y)
    for (UINT x = 0; x < kSize; ++x) {
      bool on = (px[y * kSize + x] & 0xFFFFFF) != 0;
      bool inside = x >= 10 && x < 10 + 5 * 7 && y >= 20 && y < 32;
      lit += on && inside;
      outside += on && !inside;
    }
  EXPECT_GT(lit, 40);
  EXPECT_EQ(outside, 0);
  DWORD blend = 1;
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, FALSE);  // the device state is restored
  font->Release();
}

}  // namespace
