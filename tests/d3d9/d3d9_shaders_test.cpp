// Shader objects from the blob the D3DX layer writes: constants through the std140 blocks,
// semantic-matched vertex inputs and varyings, Direct3D pixel centres, fixed-function pixel
// stages behind a vertex shader, and failures that come back as codes.
#include <kvr_shader_blob.h>
#include <kvr_win32_host.h>

#include "gl_fixture.h"

namespace {

using Shaders = GlDevice;

// Inputs are named by usage and usage index, matched to the declaration: usage 0 is position and
// 10 is colour. The output varying is matched by name to the pixel shader's input.
const char kVertexSource[] =
    "#version 330 core\n"
    "layout(std140) uniform KvrConstantsVS { vec4 c[4]; } vsc;\n"
    "in vec4 kvr_in_0_0;\n"
    "in vec4 kvr_in_10_0;\n"
    "out vec4 kvr_v_COLOR0;\n"
    "void main() { gl_Position = kvr_in_0_0; kvr_v_COLOR0 = kvr_in_10_0 * vsc.c[1]; }\n";

const char kPixelSource[] =
    "#version 330 core\n"
    "layout(std140) uniform KvrConstantsPS { vec4 c[2]; } psc;\n"
    "in vec4 kvr_v_COLOR0;\n"
    "out vec4 kvr_out_0;\n"
    "void main() { kvr_out_0 = kvr_v_COLOR0 + psc.c[0]; }\n";

// Matches the declaration below: a float3 at byte 0 and the colour at byte 12, for a 16-byte
// stride.
struct ClipVertex {
  float x, y, z;
  D3DCOLOR color;
};

class ShaderPair : public Shaders {
 protected:
  void SetUp() override {
    Shaders::SetUp();
    // The last argument is the register count and matches each block's array size. The blocks have
    // 4 and 2 entries.
    const std::vector<DWORD> vs = ShaderBlob(KVR_SHADER_VERTEX, kVertexSource, 4);
    const std::vector<DWORD> ps = ShaderBlob(KVR_SHADER_PIXEL, kPixelSource, 2);
    ASSERT_EQ(m_device->CreateVertexShader(vs.data(), &m_vs), D3D_OK) << KvrD3D9GetShaderLog();
    ASSERT_EQ(m_device->CreatePixelShader(ps.data(), &m_ps), D3D_OK) << KvrD3D9GetShaderLog();
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &m_decl), D3D_OK);
    m_device->SetVertexDeclaration(m_decl);
    // The white vertex colour times c1 gives 0.5 grey with alpha 1, and the pixel c0 adds 0.25 to
    // green. That is 0x80, 0xBF, 0x80, hence 0xFF80BF80.
    const float scale[4] = {0.5f, 0.5f, 0.5f, 1.0f}, offset[4] = {0.0f, 0.25f, 0.0f, 0.0f};
    m_device->SetVertexShaderConstantF(1, scale, 1);
    m_device->SetPixelShaderConstantF(0, offset, 1);
    // Culling is off so the triangles' winding cannot hide the rectangle.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void TearDown() override {
    // Everything is unbound before the objects are released.
    m_device->SetVertexShader(nullptr);
    m_device->SetPixelShader(nullptr);
    m_device->SetVertexDeclaration(nullptr);
    if (m_decl) m_decl->Release();
    if (m_vs) m_vs->Release();
    if (m_ps) m_ps->Release();
    Shaders::TearDown();
  }
  // Pixels [x0, x1) x [y0, y1) in Direct3D clip space: pixel i's centre is at ndc (2i + 1) / W - 1 ... minus half.
  void DrawPixelRect(float x0, float y0, float x1, float y1) {
    // An edge at pixel x is placed at x - 0.5 in screen units, since Direct3D 9 puts pixel centres
    // on whole numbers. The exact-coverage checks pass only if the device keeps that convention in
    // GL.
    auto nx = [](float x) { return 2.0f * (x - 0.5f) / kSize - 1.0f; };
    // Y is flipped because clip-space y points up while rows count down.
    auto ny = [](float y) { return 1.0f - 2.0f * (y - 0.5f) / kSize; };
    // Two triangles cover the rectangle. The white vertices leave the colour to the constants.
    const ClipVertex v[6] = {{nx(x0), ny(y0), 0.5f, 0xFFFFFFFF}, {nx(x1), ny(y0), 0.5f, 0xFFFFFFFF},
                             {nx(x0), ny(y1), 0.5f, 0xFFFFFFFF}, {nx(x1), ny(y0), 0.5f, 0xFFFFFFFF},
                             {nx(x1), ny(y1), 0.5f, 0xFFFFFFFF}, {nx(x0), ny(y1), 0.5f, 0xFFFFFFFF}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ClipVertex)), D3D_OK);
  }
  IDirect3DVertexShader9* m_vs = nullptr;
  IDirect3DPixelShader9* m_ps = nullptr;
  IDirect3DVertexDeclaration9* m_decl = nullptr;
};

TEST_F(ShaderPair, ConstantsAndVaryingsReachThePixels) {
  m_device->SetVertexShader(m_vs);
  m_device->SetPixelShader(m_ps);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  DrawPixelRect(16, 8, 32, 24);
  // The first and last pixels inside [16, 32) x [8, 24) are checked. The next four checks test the
  // pixels just outside each edge.
  EXPECT_COLOR_NEAR(BackBufferPixel(16, 8), 0xFF80BF80, 1);
  EXPECT_COLOR_NEAR(BackBufferPixel(31, 23), 0xFF80BF80, 1);
  // Direct3D pixel centres: the rectangle covers exactly its pixels.
  EXPECT_COLOR_NEAR(BackBufferPixel(15, 8), 0xFF000000, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(32, 8), 0xFF000000, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(16, 7), 0xFF000000, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(16, 24), 0xFF000000, 0);
}

// No pixel shader is set. Stage 0 multiplies the vertex shader's 0x80 grey by a factor with zero
// red, giving 0x00, 0x80, 0x80. Alpha is masked out of the comparison.
TEST_F(ShaderPair, VertexShaderRunsWithFixedFunctionPixelStages) {
  m_device->SetVertexShader(m_vs);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FFFF);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  DrawPixelRect(0, 0, 8, 8);
  EXPECT_COLOR_NEAR(BackBufferPixel(4, 4) & 0x00FFFFFF, 0x00008080, 1);
}

TEST_F(ShaderPair, AlphaTestAppliesToShaderOutput) {
  m_device->SetVertexShader(m_vs);
  m_device->SetPixelShader(m_ps);
  m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  m_device->SetRenderState(D3DRS_ALPHAREF, 200);
  m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  // Replaces the scale in c1. The output alpha becomes 0.5, about 128, plus the 0 alpha of c0.
  // That is not greater than 200, so every pixel is discarded and stays black.
  const float halfAlpha[4] = {1, 1, 1, 0.5f};
  m_device->SetVertexShaderConstantF(1, halfAlpha, 1);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  DrawPixelRect(0, 0, 8, 8);
  EXPECT_COLOR_NEAR(BackBufferPixel(4, 4), 0xFF000000, 0);
}

TEST_F(Shaders, BadBlobsAndCompileErrorsFail) {
  IDirect3DVertexShader9* vs = nullptr;
  std::vector<DWORD> blob = ShaderBlob(KVR_SHADER_VERTEX, kVertexSource, 4);
  // Flipping a bit of the first word is enough to refuse the blob.
  blob[0] ^= 1;  // magic
  EXPECT_EQ(m_device->CreateVertexShader(blob.data(), &vs), D3DERR_INVALIDCALL);
  blob = ShaderBlob(KVR_SHADER_PIXEL, kPixelSource, 2);
  // A pixel blob given to the vertex-shader call is refused.
  EXPECT_EQ(m_device->CreateVertexShader(blob.data(), &vs), D3DERR_INVALIDCALL);  // wrong stage
  blob = ShaderBlob(KVR_SHADER_VERTEX, kVertexSource, 300);
  EXPECT_EQ(m_device->CreateVertexShader(blob.data(), &vs), D3DERR_INVALIDCALL);  // too many registers
  // The blob is well formed but the GLSL fails to compile. The failure must come back as a code,
  // with the compiler's message in the shader log.
  blob = ShaderBlob(KVR_SHADER_VERTEX, "#version 330 core\nvoid main() { gl_Position = undefined_name; }\n", 0);
  EXPECT_EQ(m_device->CreateVertexShader(blob.data(), &vs), D3DERR_INVALIDCALL);
  EXPECT_NE(std::string(KvrD3D9GetShaderLog()).find("undefined_name"), std::string::npos) << KvrD3D9GetShaderLog();
  // After every failed call the out pointer is still null.
  EXPECT_EQ(vs, nullptr);
}

// Appends each message as is, so the line breaks in the expected text come from the device.
void CollectLines(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

// A depth texture on a sampler the shader declares without comparison reads undefined values
// in GL: the draw says so once on the debugger output; a comparison sampler draws silently.
TEST_F(ShaderPair, DepthTextureOnAPlainSamplerIsReportedOnce) {
  IDirect3DTexture9* depth = nullptr;
  ASSERT_EQ(m_device->CreateTexture(8, 8, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT, &depth, nullptr), D3D_OK);
  // Builds a pixel shader reading sampler 0 (kvr_s0) through the given sampler type, with no
  // constant registers.
  auto pixelShader = [&](const char* sampler, const char* read) {
    const std::string source = std::string("#version 330 core\nuniform ") + sampler +
                               " kvr_s0;\nin vec4 kvr_v_COLOR0;\nout vec4 kvr_out_0;\nvoid main() { kvr_out_0 = vec4(" +
                               read + "); }\n";
    const std::vector<DWORD> blob = ShaderBlob(KVR_SHADER_PIXEL, source, 0);
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(m_device->CreatePixelShader(blob.data(), &ps), D3D_OK) << KvrD3D9GetShaderLog();
    return ps;
  };
  IDirect3DPixelShader9* plain = pixelShader("sampler2D", "texture(kvr_s0, vec2(0.5)).x");
  IDirect3DPixelShader9* comparison = pixelShader("sampler2DShadow", "texture(kvr_s0, vec3(0.5))");
  std::string output;
  // The sink is installed before the draws and removed before the output is compared.
  KvrSetDebugOutputSink(&CollectLines, &output);
  m_device->SetVertexShader(m_vs);
  m_device->SetTexture(0, depth);
  m_device->SetPixelShader(comparison);
  DrawPixelRect(0, 0, 4, 4);
  // The comparison sampler leaves the output empty.
  EXPECT_EQ(output, "");
  m_device->SetPixelShader(plain);
  DrawPixelRect(0, 0, 4, 4);
  // A second draw with the same binding must not repeat the message: exactly one line is expected.
  DrawPixelRect(4, 0, 8, 4);
  KvrSetDebugOutputSink(nullptr, nullptr);
  EXPECT_EQ(output,
            "kvr_d3d9: a depth texture is bound to sampler 0, which the shader declares without comparison; its "
            "reads are undefined\n");
  // The texture is unbound before the depth texture is released.
  m_device->SetTexture(0, nullptr);
  plain->Release();
  comparison->Release();
  depth->Release();
}

TEST_F(ShaderPair, GetFunctionReturnsTheBlob) {
  UINT size = 0;
  // A null buffer asks only for the size, which is in bytes: the blob's DWORD count times 4.
  ASSERT_EQ(m_vs->GetFunction(nullptr, &size), D3D_OK);
  const std::vector<DWORD> expected = ShaderBlob(KVR_SHADER_VERTEX, kVertexSource, 4);
  EXPECT_EQ(size, expected.size() * 4);
  std::vector<DWORD> got(size / 4);
  ASSERT_EQ(m_vs->GetFunction(got.data(), &size), D3D_OK);
  // A fresh blob built from the same source and count must equal what the shader kept.
  EXPECT_EQ(got, expected);
}

}  // namespace
