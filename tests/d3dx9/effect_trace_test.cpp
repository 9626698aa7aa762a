// Effect calls in the Direct3D 9 layer's call trace, and failures injected into them, on a device
// of the layer's recording backend.
#include <d3dx9.h>
#include <kvr_d3d9_host.h>
#include <kvr_win32_host.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const char* kEffect = R"(
float4x4 world_matrix;
float4 tint[2];
struct VOUT { float4 p : POSITION; };
VOUT VS(float3 p : POSITION) { VOUT o; o.p = mul(float4(p, 1), world_matrix); return o; }
float4 PS(VOUT i) : COLOR0 { return tint[1]; }
technique Flat { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); CullMode = NONE; } }
)";

class EffectTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    KvrD3D9ResetTestHooks();
    KvrD3D9SetBackend(KVR_D3D9_BACKEND_RECORDING);
    hwnd_ = KvrCreateWindowHandle(nullptr, WS_OVERLAPPEDWINDOW);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = hwnd_;
    pp.Windowed = TRUE;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_), D3D_OK);
    ID3DXBuffer* errors = nullptr;
    // The compiler's error text, when it sets errors, is streamed into the assertion's failure
    // message so a shader that will not compile shows why.
    ASSERT_EQ(D3DXCreateEffect(device_, kEffect, (UINT)strlen(kEffect), nullptr, nullptr, 0, nullptr, &effect_, &errors),
              S_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // One triangle to draw.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl_), D3D_OK);
    // 36 bytes is three vertices of one 12-byte FLOAT3 position each (3 × 12), matching the stride
    // of 12 given to SetStreamSource and the single triangle drawn by
    // DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1).
    ASSERT_EQ(device_->CreateVertexBuffer(36, 0, 0, D3DPOOL_MANAGED, &buffer_, nullptr), D3D_OK);
    ASSERT_EQ(device_->SetVertexDeclaration(decl_), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(0, buffer_, 0, 12), D3D_OK);
    // Clears the log so the device, declaration and stream calls made here never show up in a
    // test's trace.
    KvrD3D9ClearCallLog();
  }
  // The effect is released first, and the declaration and stream are unbound before their own
  // release; the device's Release is then expected to hit zero, meaning nothing made during the
  // test still holds it.
  void TearDown() override {
    if (effect_) effect_->Release();
    if (device_) {
      device_->SetVertexDeclaration(nullptr);
      device_->SetStreamSource(0, nullptr, 0, 0);
    }
    if (decl_) decl_->Release();
    if (buffer_) buffer_->Release();
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_) d3d_->Release();
    KvrDestroyWindowHandle(hwnd_);
    KvrD3D9ResetTestHooks();
  }
  // The trace since the last call, one entry per line.
  static std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    std::istringstream in(KvrD3D9GetCallLog());
    // Splitting with getline means a trailing newline adds no empty entry.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Reading also clears, so each call returns only what happened since the previous one; tests
    // call Trace() just to discard what came before.
    KvrD3D9ClearCallLog();
    return lines;
  }
  // The lines of the effect and the draws, in order.
  static std::vector<std::string> EffectAndDraws(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.rfind("ID3DXEffect::", 0) == 0 || l.rfind("DrawPrimitive(", 0) == 0) out.push_back(l);
    return out;
  }

  HWND hwnd_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  ID3DXEffect* effect_ = nullptr;
  IDirect3DVertexDeclaration9* decl_ = nullptr;
  IDirect3DVertexBuffer9* buffer_ = nullptr;
};

TEST_F(EffectTrace, DrawnTwiceInOnePassTracesItsCallsInOrderWithTheirArguments) {
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  D3DXVECTOR4 colour(1, 0, 0, 1);
  // Handle to element 1 of tint; the trace names it tint[1], the same way the string name
  // "tint[0]" shows up for SetFloat.
  D3DXHANDLE tint1 = effect_->GetParameterElement(effect_->GetParameterByName(nullptr, "tint"), 1);
  UINT passes = 0;
  ASSERT_EQ(effect_->SetTechnique("Flat"), S_OK);
  ASSERT_EQ(effect_->Begin(&passes, D3DXFX_DONOTSAVESTATE), S_OK);
  ASSERT_EQ(effect_->BeginPass(0), S_OK);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(effect_->SetMatrix("world_matrix", &world), S_OK);
    ASSERT_EQ(effect_->SetVector(tint1, &colour), S_OK);
    ASSERT_EQ(effect_->SetFloat("tint[0]", 0.5f), S_OK);
    ASSERT_EQ(effect_->CommitChanges(), S_OK);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
  }
  ASSERT_EQ(effect_->EndPass(), S_OK);
  ASSERT_EQ(effect_->End(), S_OK);
  // After End, an unknown name fails; its trace entry keeps the name in quotes, unlike names of
  // parameters that were found.
  EXPECT_EQ(effect_->SetInt("missing", 1), D3DERR_INVALIDCALL);

  const std::vector<std::string> lines = Trace();
  const std::vector<std::string> drawn = {
      "ID3DXEffect::SetMatrix(world_matrix)", "ID3DXEffect::SetVector(tint[1])", "ID3DXEffect::SetFloat(tint[0])",
      "ID3DXEffect::CommitChanges()",         "DrawPrimitive(4, 0, 1)"};
  std::vector<std::string> expected = {"ID3DXEffect::SetTechnique(Flat)", "ID3DXEffect::Begin(1)",
                                       "ID3DXEffect::BeginPass(0)"};
  // The five-entry block of setters, commit and draw appears once per loop turn, twice in all.
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), drawn.begin(), drawn.end());
  expected.insert(expected.end(), {"ID3DXEffect::EndPass()", "ID3DXEffect::End()", "ID3DXEffect::SetInt(\"missing\")"});
  EXPECT_EQ(EffectAndDraws(lines), expected);
  // BeginPass applies the pass before the first draw: its shaders come after it in the trace.
  auto at = [&](const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return (int)i;
    return -1;
  };
  EXPECT_LT(at("ID3DXEffect::BeginPass"), at("SetVertexShader("));
  // The shader is set by BeginPass itself, before the first parameter setter of the loop runs.
  EXPECT_LT(at("SetVertexShader("), at("ID3DXEffect::SetMatrix"));
}

TEST_F(EffectTrace, InjectedBeginPassFailsOnceAppliesNothingAndTheNextCallWorks) {
  // Begin is called before the Trace() discard so only the BeginPass calls are compared below; a
  // null passes pointer is accepted.
  ASSERT_EQ(effect_->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
  Trace();
  // The injected result is used by one call only: the second BeginPass below succeeds.
  KvrD3D9InjectResult("ID3DXEffect::BeginPass", E_OUTOFMEMORY);
  EXPECT_EQ(effect_->BeginPass(0), E_OUTOFMEMORY);
  EXPECT_EQ(Trace(), std::vector<std::string>{"ID3DXEffect::BeginPass(0)"});  // no state, no shader
  EXPECT_EQ(effect_->EndPass(), D3DERR_INVALIDCALL);                           // no pass was opened
  Trace();
  EXPECT_EQ(effect_->BeginPass(0), S_OK);
  const std::vector<std::string> applied = Trace();
  ASSERT_GT(applied.size(), 1u);
  EXPECT_EQ(applied[0], "ID3DXEffect::BeginPass(0)");
  // After a real BeginPass the next line is a device Set... call, the pass's state being applied.
  EXPECT_EQ(applied[1].rfind("Set", 0), 0u) << applied[1];
  EXPECT_EQ(effect_->EndPass(), S_OK);
  EXPECT_EQ(effect_->End(), S_OK);
}

TEST_F(EffectTrace, InjectedSetterFailsOnceWithoutWriting) {
  // Known value to compare against after the failed write.
  ASSERT_EQ(effect_->SetFloat("tint[0]", 0.25f), S_OK);
  KvrD3D9InjectResult("ID3DXEffect::SetFloat", E_FAIL);
  EXPECT_EQ(effect_->SetFloat("tint[0]", 0.75f), E_FAIL);
  FLOAT value = 0;
  // Reading back 0.25 shows the failed SetFloat wrote nothing; the call after it succeeding shows
  // the injection is used up.
  ASSERT_EQ(effect_->GetFloat("tint[0]", &value), S_OK);
  EXPECT_EQ(value, 0.25f);
  EXPECT_EQ(effect_->SetFloat("tint[0]", 0.75f), S_OK);
}

}  // namespace
