// Texture-stage configurations of the 2D and particle passes: known texel, vertex colour and
// texture factor in, Direct3D 9's per-stage saturated result out (into an A8R8G8B8 target).
#include <algorithm>
#include <cmath>

#include "gl_fixture.h"

namespace {

using Stages = GlDevice;

struct Rgba {
  float r, g, b, a;
};
// Unpacks A8R8G8B8 with alpha in the top byte, then red, green and blue; kTexel 0x80406080 gives a
// = 128/255, r = 64/255, g = 96/255, b = 128/255.
Rgba FromColor(D3DCOLOR c) {
  return {((c >> 16) & 255) / 255.f, ((c >> 8) & 255) / 255.f, (c & 255) / 255.f, (c >> 24) / 255.f};
}
D3DCOLOR ToColor(Rgba c) {
  // Each channel is clamped to [0, 1] and rounded to the nearest of 256 steps. For example,
  // modulated red 64 * 128 / 255 = 32.125 packs as 0x20.
  auto q = [](float v) { return (uint32_t)std::lround(std::clamp(v, 0.f, 1.f) * 255.f); };
  return q(c.a) << 24 | q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

// The texel fills the bound texture, the diffuse colour is the quad's vertex colour and the factor
// is D3DRS_TEXTUREFACTOR; their sums and differences push some channels past 1 or below 0, so
// saturation is exercised.
constexpr D3DCOLOR kTexel = 0x80406080, kDiffuse = 0xC0802040, kFactor = 0x30102060;

// One row drives stage 0's colour and alpha and stage 1's colour. Arg0 matters only for the
// three-argument MULTIPLYADD rows; the other rows leave it 0.
struct StageCase {
  const char* name;
  DWORD colorOp, colorArg0, colorArg1, colorArg2, alphaOp, alphaArg0, alphaArg1, alphaArg2;
  DWORD stage1ColorOp, stage1Arg1, stage1Arg2;  // stage 1 colour; its alpha is disabled
  // A captureless lambda that computes the expected pixel on the CPU from T, D and F.
  D3DCOLOR (*expected)();
};

// The product of two values in [0, 1] stays in range, so no clamp is needed here.
Rgba Mul(Rgba a, Rgba b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Sums can exceed 1, so callers wrap the result in Sat wherever the stage saturates.
Rgba Add(Rgba a, Rgba b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
Rgba Sat(Rgba a) {
  return {std::clamp(a.r, 0.f, 1.f), std::clamp(a.g, 0.f, 1.f), std::clamp(a.b, 0.f, 1.f), std::clamp(a.a, 0.f, 1.f)};
}
// The Direct3D colours unpacked once; the expected lambdas read these values when they are called.
const Rgba T = FromColor(kTexel), D = FromColor(kDiffuse), F = FromColor(kFactor);

// Where a row's alpha operation differs from its colour operation, the lambda overwrites m.a. In
// "modulate 2x", for instance, colour is the doubled, saturated product and alpha is D.a from
// SELECTARG1 diffuse.
const StageCase kCases[] = {
    {"default modulate, texture alpha", D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
     D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, 0, 0,
     [] { Rgba m = Mul(T, D); m.a = T.a; return ToColor(m); }},
    {"modulate colour and alpha", D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, 0, D3DTA_TEXTURE,
     D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0, [] { return ToColor(Mul(T, D)); }},
    {"select diffuse", D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE, 0, D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE, 0, D3DTOP_DISABLE, 0, 0,
     [] { return ToColor(D); }},
    {"select texture", D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0, D3DTOP_DISABLE, 0, 0,
     [] { return ToColor(T); }},
    {"select second argument", D3DTOP_SELECTARG2, 0, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG2, 0, D3DTA_TEXTURE,
     D3DTA_TFACTOR, D3DTOP_DISABLE, 0, 0, [] { return ToColor(F); }},
    {"diffuse with alpha disabled", D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE, 0, D3DTOP_DISABLE, 0, 0, 0, D3DTOP_DISABLE, 0, 0,
     [] { return ToColor(D); }},
    {"particles: multiply-add factor + texture x diffuse", D3DTOP_MULTIPLYADD, D3DTA_TFACTOR, D3DTA_TEXTURE,
     D3DTA_DIFFUSE, D3DTOP_MULTIPLYADD, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0,
     [] { return ToColor(Sat(Add(F, Mul(T, D)))); }},
    {"add saturates", D3DTOP_ADD, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE,
     D3DTOP_DISABLE, 0, 0, [] { return ToColor(Sat(Add(T, D))); }},
    {"modulate 2x", D3DTOP_MODULATE2X, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE, 0,
     D3DTOP_DISABLE, 0, 0, [] { Rgba m = Sat(Add(Mul(T, D), Mul(T, D))); m.a = D.a; return ToColor(m); }},
    {"complemented texture", D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0, D3DTOP_SELECTARG1, 0,
     D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0, D3DTOP_DISABLE, 0, 0,
     [] { return ToColor({1 - T.r, 1 - T.g, 1 - T.b, 1 - T.a}); }},
    {"diffuse alpha replicated", D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, 0, D3DTOP_SELECTARG1, 0,
     D3DTA_DIFFUSE, 0, D3DTOP_DISABLE, 0, 0, [] { return ToColor({D.a, D.a, D.a, D.a}); }},
    {"second stage modulates by the factor", D3DTOP_SELECTARG1, 0, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, 0,
     D3DTA_TEXTURE, 0, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TFACTOR,
     [] { Rgba m = Mul(T, F); m.a = T.a; return ToColor(m); }},
    {"blend by texture alpha", D3DTOP_BLENDTEXTUREALPHA, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, 0,
     D3DTA_DIFFUSE, 0, D3DTOP_DISABLE, 0, 0, [] {
       // Texture alpha weights the texture against diffuse. For red: 0.251 * 0.502 + 0.502 * 0.498
       // = 0.376, which rounds to 96 (0x60).
       Rgba m{T.r * T.a + D.r * (1 - T.a), T.g * T.a + D.g * (1 - T.a), T.b * T.a + D.b * (1 - T.a), D.a};
       return ToColor(m);
     }},
    {"subtract clamps at zero", D3DTOP_SUBTRACT, 0, D3DTA_TFACTOR, D3DTA_TEXTURE, D3DTOP_SUBTRACT, 0, D3DTA_DIFFUSE,
     D3DTA_TEXTURE, D3DTOP_DISABLE, 0, 0, [] {
       // Every colour channel of F is below T (0x10 < 0x40, 0x20 < 0x60, 0x60 < 0x80), so colour
       // clamps to 0, and alpha is 0xC0 - 0x80 = 0x40.
       return ToColor(Sat({F.r - T.r, F.g - T.g, F.b - T.b, D.a - T.a}));
     }},
};

// The texture and the factor are set once; each case rewrites every stage-0 state it uses and
// stage 1's colour before drawing and reading back one pixel.
TEST_F(Stages, EachConfigurationGivesDirect3DPixels) {
  // All four texels are the same, so filtering and the exact coordinates cannot change the sample;
  // 8 matches one row of two 4-byte texels.
  const D3DCOLOR texels[4] = {kTexel, kTexel, kTexel, kTexel};
  IDirect3DTexture9* texture = MakeTexture(2, 2, D3DFMT_A8R8G8B8, texels, 8);
  IDirect3DTexture9* target = MakeTarget(8, 8, D3DFMT_A8R8G8B8);
  IDirect3DSurface9* surface = RenderInto(target);
  m_device->SetTexture(0, texture);
  m_device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
  for (const StageCase& c : kCases) {
    // Clearing to 0 between cases keeps a failed draw from showing the previous case's pixel.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG0, c.colorArg0);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG0, c.alphaArg0);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
    // D3DTOP_DISABLE here ends the stage cascade after stage 0; only one case uses stage 1, to
    // modulate CURRENT by the factor.
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, c.stage1ColorOp);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, c.stage1Arg1);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG2, c.stage1Arg2);
    DrawQuad(0, 0, 8, 8, kDiffuse);
    const std::vector<D3DCOLOR> pixels = ReadColor(surface);
    // Index 3 * 8 + 3 is pixel (3, 3), well inside the quad; the case name is streamed so a
    // failure can be traced to its row.
    EXPECT_COLOR_NEAR(pixels[3 * 8 + 3], c.expected(), 1) << c.name;
  }
  // The texture is unbound before it is released.
  m_device->SetTexture(0, nullptr);
  RestoreBackBuffer();
  surface->Release();
  target->Release();
  texture->Release();
}

// Missing channels read as Direct3D 9 reads them: X8 alpha 1, A8 (0, 0, 0, a).
TEST_F(Stages, MissingChannelsReadAsDirect3D) {
  IDirect3DTexture9* target = MakeTarget(4, 4, D3DFMT_A8R8G8B8);
  IDirect3DSurface9* surface = RenderInto(target);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  // The 0x10 alpha byte must be ignored: X8R8G8B8 reads alpha as 1, so the expected value is
  // 0xFF203040.
  const D3DCOLOR x8[1] = {0x10203040};
  // An A8 texel reads as colour (0, 0, 0) with alpha 0x90, which packs as 0x90000000.
  const uint8_t a8[1] = {0x90};
  struct {
    IDirect3DTexture9* texture;
    D3DCOLOR expected;
  } cases[] = {{MakeTexture(1, 1, D3DFMT_X8R8G8B8, x8, 4), 0xFF203040}, {MakeTexture(1, 1, D3DFMT_A8, a8, 1), 0x90000000}};
  for (auto& c : cases) {
    m_device->SetTexture(0, c.texture);
    DrawQuad(0, 0, 4, 4, 0xFFFFFFFF);
    // Index 5 is pixel (1, 1) of the 4-wide target.
    EXPECT_COLOR_NEAR(ReadColor(surface)[5], c.expected, 1);
    // The texture is unbound before each texture is released, so no released texture stays bound.
    m_device->SetTexture(0, nullptr);
    c.texture->Release();
  }
  RestoreBackBuffer();
  surface->Release();
  target->Release();
}

}  // namespace
