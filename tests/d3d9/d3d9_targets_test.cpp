// Render targets and the copies between them, depth textures sampled with comparison, and the
// Reset and device-loss rules on the GL device.
#include <cstring>

#include "gl_fixture.h"

namespace {

using Targets = GlDevice;

// Pre-transformed vertices with a three-component texture coordinate (a reference depth or a
// cube direction), set as the current declaration.
struct CoordVertex {
  float x, y, z, rhw;
  D3DCOLOR c;
  // The layout matches CoordDeclaration's offsets: position at 0, colour at 16 and the three
  // floats u, v, w at 20, 24 and 28.
  float u, v, w;
};

// Creates the declaration and makes it current. The caller owns the returned reference and must
// Release it and set m_quadDecl again; if creation fails, the EXPECT records it and nullptr is
// set.
IDirect3DVertexDeclaration9* CoordDeclaration(IDirect3DDevice9* device) {
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        {0, 20, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  EXPECT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
  device->SetVertexDeclaration(decl);
  return decl;
}

// Binding a render target in slot 0 replaces an earlier viewport with one that covers the whole
// new target and has depth range 0 to 1.
TEST_F(Targets, SetRenderTargetResetsViewportToTheNewTarget) {
  const D3DVIEWPORT9 small{4, 4, 10, 10, 0.2f, 0.8f};
  ASSERT_EQ(m_device->SetViewport(&small), D3D_OK);
  IDirect3DTexture9* target = MakeTarget(16, 8, D3DFMT_X1R5G5B5);
  IDirect3DSurface9* surface = nullptr;
  target->GetSurfaceLevel(0, &surface);
  ASSERT_EQ(m_device->SetRenderTarget(0, surface), D3D_OK);
  D3DVIEWPORT9 vp;
  m_device->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Y, 0u);
  EXPECT_EQ(vp.Width, 16u);
  EXPECT_EQ(vp.Height, 8u);
  EXPECT_EQ(vp.MinZ, 0.0f);
  EXPECT_EQ(vp.MaxZ, 1.0f);
  // Slot 0 cannot be left without a render target.
  EXPECT_EQ(m_device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
  // An X1R5G5B5 target reads back 16-bit pixels with the top row first.
  m_device->SetDepthStencilSurface(nullptr);
  // The whole target is cleared blue, then only the top row red, so reading back shows which row
  // comes first.
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  const D3DRECT top{0, 0, 16, 1};
  m_device->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  uint16_t pixels[16 * 8];
  // 32 is the row pitch in bytes: 16 pixels of 2 bytes each.
  ASSERT_EQ(KvrD3D9ReadSurface(surface, pixels, 32), D3D_OK);
  // Masking with 0x7FFF drops the unused X bit. Red fills bits 10 to 14 (0x7C00) and blue the low
  // five bits (0x001F); index 16 is the first pixel of the second row.
  EXPECT_EQ(pixels[0] & 0x7FFF, 0x7C00);
  EXPECT_EQ(pixels[16] & 0x7FFF, 0x001F);
  RestoreBackBuffer();
  surface->Release();
  target->Release();
}

// Each of the six faces is cleared to its own red value and read back as a float. Face 5, for
// example, holds 120 / 255; a face left unwritten or overwritten by another face would show the
// wrong value.
TEST_F(Targets, EachFaceOfAnR32FCubeTargetKeepsItsValue) {
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(m_device->CreateCubeTexture(4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, &cube, nullptr), D3D_OK);
  m_device->SetDepthStencilSurface(nullptr);
  for (UINT face = 0; face < 6; ++face) {
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface((D3DCUBEMAP_FACES)face, 0, &s), D3D_OK);
    m_device->SetRenderTarget(0, s);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0, 20 * (face + 1), 0, 0), 1.0f, 0);
    s->Release();
  }
  for (UINT face = 0; face < 6; ++face) {
    IDirect3DSurface9* s = nullptr;
    cube->GetCubeMapSurface((D3DCUBEMAP_FACES)face, 0, &s);
    float values[16];
    // 16 is the pitch in bytes of a row of four floats; values[0] and values[15] are the first and
    // last texels.
    ASSERT_EQ(KvrD3D9ReadSurface(s, values, 16), D3D_OK);
    EXPECT_NEAR(values[0], 20.0f * (face + 1) / 255.0f, 1e-4) << "face " << face;
    EXPECT_NEAR(values[15], 20.0f * (face + 1) / 255.0f, 1e-4) << "face " << face;
    s->Release();
  }
  RestoreBackBuffer();
  cube->Release();
}

// Depth rendered into a D24X8 texture samples as the hardware comparison: ref <= stored -> 1.
TEST_F(Targets, DepthTextureSamplesWithComparison) {
  IDirect3DTexture9* depth = nullptr;
  ASSERT_EQ(m_device->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT, &depth, nullptr), D3D_OK);
  IDirect3DTexture9* colour = MakeTarget(16, 16, D3DFMT_A8R8G8B8);
  IDirect3DSurface9 *depthSurface = nullptr, *colourSurface = nullptr;
  depth->GetSurfaceLevel(0, &depthSurface);
  colour->GetSurfaceLevel(0, &colourSurface);
  m_device->SetRenderTarget(0, colourSurface);
  m_device->SetDepthStencilSurface(depthSurface);
  // Depth starts at 1.0 everywhere before the left half is drawn at 0.5.
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // Colour writes are off so the draw only writes depth; they are turned back on before sampling.
  m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  DrawQuad(0, 0, 8, 16, 0xFFFFFFFF, 0.5f);  // left half at depth 0.5, right half stays 1.0
  m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  RestoreBackBuffer();
  IDirect3DSurface9* autoDepth = nullptr;
  m_device->GetDepthStencilSurface(&autoDepth);  // still the depth texture: unbind before sampling
  m_device->SetDepthStencilSurface(nullptr);
  // Releases the reference that GetDepthStencilSurface added.
  autoDepth->Release();
  // Sample with a third texture coordinate as the reference depth (fixed-function path).
  IDirect3DVertexDeclaration9* decl = CoordDeclaration(m_device);
  m_device->SetTexture(0, depth);
  m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // On the left, stored 0.5 passes the comparison for ref 0.25 (white) and fails for 0.75 (black).
  // On the right, stored 1.0 passes for both refs.
  for (float ref : {0.25f, 0.75f}) {
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // The -0.5 offset puts pixel centres on texel centres, so u and v from 0 to 1 map the 16
    // texels onto the 16 pixels.
    const CoordVertex quad[6] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, ref},  {15.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0, ref},
                       {-0.5f, 15.5f, 0, 1, 0xFFFFFFFF, 0, 1, ref},  {15.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0, ref},
                       {15.5f, 15.5f, 0, 1, 0xFFFFFFFF, 1, 1, ref},  {-0.5f, 15.5f, 0, 1, 0xFFFFFFFF, 0, 1, ref}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(CoordVertex)), D3D_OK);
    // Alpha is forced to 0xFF so only the colour channels are compared.
    EXPECT_COLOR_NEAR(BackBufferPixel(2, 8) | 0xFF000000, ref < 0.5f ? 0xFFFFFFFF : 0xFF000000, 1) << "ref " << ref;
    EXPECT_COLOR_NEAR(BackBufferPixel(13, 8) | 0xFF000000, 0xFFFFFFFF, 1) << "ref " << ref;
  }
  // Unbinds the depth texture and restores the fixture's declaration before the resources are
  // released.
  m_device->SetTexture(0, nullptr);
  m_device->SetVertexDeclaration(m_quadDecl);
  decl->Release();
  depthSurface->Release();
  colourSurface->Release();
  depth->Release();
  colour->Release();
}

// Border addressing reads D3DSAMP_BORDERCOLOR outside [0, 1]: a colour texture its colour, a
// depth texture the comparison against the border's depth (0xFFFFFFFF is depth 1.0: lit).
TEST_F(Targets, BorderAddressingReadsTheBorderColour) {
  const uint32_t red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  IDirect3DTexture9* colour = MakeTexture(2, 2, D3DFMT_A8R8G8B8, red, 8);
  m_device->SetTexture(0, colour);
  m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
  m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
  m_device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF00FF00);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  // u and v run from -1 to 2 across 32 pixels, so [0, 1] covers pixels 32/3 ≈ 10.7 to 64/3 ≈ 21.3
  // and everything outside that range is border.
  DrawQuad(0, 0, 32, 32, 0xFFFFFFFF, 0.5f, -1, -1, 2, 2);  // texels cover pixels 11..21
  EXPECT_COLOR_NEAR(BackBufferPixel(16, 16), 0xFFFF0000, 1);
  // Pixel 3 lies left of the texture and pixel 28 lies below it; both read the green border.
  EXPECT_COLOR_NEAR(BackBufferPixel(3, 16), 0xFF00FF00, 1);
  EXPECT_COLOR_NEAR(BackBufferPixel(16, 28), 0xFF00FF00, 1);
  m_device->SetTexture(0, nullptr);
  colour->Release();

  // Depth 0.5 everywhere; references beyond the left edge compare against the border instead.
  IDirect3DTexture9* depth = nullptr;
  ASSERT_EQ(m_device->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT, &depth, nullptr), D3D_OK);
  IDirect3DTexture9* target = MakeTarget(16, 16, D3DFMT_A8R8G8B8);
  IDirect3DSurface9 *depthSurface = nullptr, *targetSurface = nullptr;
  depth->GetSurfaceLevel(0, &depthSurface);
  target->GetSurfaceLevel(0, &targetSurface);
  m_device->SetRenderTarget(0, targetSurface);
  m_device->SetDepthStencilSurface(depthSurface);
  // The depth texture is filled with 0.5 through a clear, without drawing anything.
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  RestoreBackBuffer();
  // The depth texture is unbound as a depth surface before it is sampled.
  m_device->SetDepthStencilSurface(nullptr);
  IDirect3DVertexDeclaration9* decl = CoordDeclaration(m_device);
  m_device->SetTexture(0, depth);
  // A border of 0xFFFFFFFF compares as depth 1.0, which is at least ref 0.75 and so reads white.
  // Border 0, the stored 0.5 and the clamped edge texel at 0.5 are all below 0.75 and read black.
  struct Case {
    DWORD border, address;
    float u, ref;
    D3DCOLOR expected;
  } cases[] = {
      {0xFFFFFFFF, D3DTADDRESS_BORDER, -0.5f, 0.75f, 0xFFFFFFFF},  // border depth 1.0: lit
      {0xFFFFFFFF, D3DTADDRESS_BORDER, 0.5f, 0.75f, 0xFF000000},   // inside: the stored 0.5
      {0x00000000, D3DTADDRESS_BORDER, -0.5f, 0.75f, 0xFF000000},  // border depth 0
      {0xFFFFFFFF, D3DTADDRESS_CLAMP, -0.5f, 0.75f, 0xFF000000},   // clamping reads the edge texel
  };
  for (const Case& c : cases) {
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, c.address);
    m_device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, c.border);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // Every vertex carries the same u, v and ref, so the whole quad samples one coordinate.
    const float u = c.u, r = c.ref;
    // The quad covers pixels 0 to 7, so pixel (4, 4) is inside.
    const CoordVertex quad[6] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u, 0.5f, r}, {7.5f, -0.5f, 0, 1, 0xFFFFFFFF, u, 0.5f, r},
                                 {-0.5f, 7.5f, 0, 1, 0xFFFFFFFF, u, 0.5f, r},  {7.5f, -0.5f, 0, 1, 0xFFFFFFFF, u, 0.5f, r},
                                 {7.5f, 7.5f, 0, 1, 0xFFFFFFFF, u, 0.5f, r},   {-0.5f, 7.5f, 0, 1, 0xFFFFFFFF, u, 0.5f, r}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(CoordVertex)), D3D_OK);
    EXPECT_COLOR_NEAR(BackBufferPixel(4, 4) | 0xFF000000, c.expected, 1)
        << "border " << Hex(c.border) << " address " << c.address << " u " << c.u;
  }
  m_device->SetTexture(0, nullptr);
  m_device->SetVertexDeclaration(m_quadDecl);
  decl->Release();
  depthSurface->Release();
  targetSurface->Release();
  depth->Release();
  target->Release();
}

TEST_F(Targets, MultisampledTargetResolvesThroughStretchRect) {
  IDirect3DSurface9 *ms = nullptr, *resolved = nullptr;
  ASSERT_EQ(m_device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &ms, nullptr), D3D_OK);
  ASSERT_EQ(m_device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &resolved, nullptr), D3D_OK);
  m_device->SetRenderTarget(0, ms);
  m_device->SetDepthStencilSurface(nullptr);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The triangle's hypotenuse runs along x + y = 16, so it covers the upper-left half of the 16x16
  // target.
  const TexturedVertex tri[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {16, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                 {0, 16, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TexturedVertex)), D3D_OK);
  ASSERT_EQ(m_device->StretchRect(ms, nullptr, resolved, nullptr, D3DTEXF_NONE), D3D_OK);
  const std::vector<D3DCOLOR> pixels = ReadColor(resolved);
  // Tolerance 0: pixel (1, 1) is fully covered and pixel (15, 15) is fully outside, so neither is
  // blended.
  EXPECT_COLOR_NEAR(pixels[1 * 16 + 1], 0xFFFFFFFF, 0);
  EXPECT_COLOR_NEAR(pixels[15 * 16 + 15], 0xFF000000, 0);
  int partial = 0;  // edge pixels covered by some samples only
  for (int x = 0; x < 16; ++x) {
    // Pixel (x, 15 - x) has its centre at x + 0.5 + 15.5 - x = 16, exactly on the edge, so its
    // samples split and the resolved blue channel falls strictly between 0 and 0xFF.
    const D3DCOLOR c = pixels[(15 - x) * 16 + x] & 0xFF;
    if (c != 0 && c != 0xFF) ++partial;
  }
  EXPECT_GT(partial, 0);
  RECT half{0, 0, 8, 16};
  // A source rectangle smaller than the multisampled surface is refused.
  EXPECT_EQ(m_device->StretchRect(ms, &half, resolved, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  RestoreBackBuffer();
  ms->Release();
  resolved->Release();
}

TEST_F(Targets, GetRenderTargetDataCopiesIntoSystemMemory) {
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  const D3DRECT corner{60, 0, 64, 4};
  // The red corner covers columns 60 to 63 of rows 0 to 3, and the rest stays green.
  m_device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  IDirect3DSurface9 *back = nullptr, *copy = nullptr, *wrongSize = nullptr;
  m_device->GetRenderTarget(0, &back);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kSize, kSize, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTargetData(back, copy), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  D3DCOLOR first, last;
  std::memcpy(&first, locked.pBits, 4);
  // Byte offset 63 * 4 is column 63 of the first row, inside the red corner.
  std::memcpy(&last, static_cast<uint8_t*>(locked.pBits) + 63 * 4, 4);
  copy->UnlockRect();
  // Alpha is forced to 0xFF because the back buffer's alpha byte is not compared.
  EXPECT_COLOR_NEAR(first | 0xFF000000, 0xFF00FF00, 0);
  EXPECT_COLOR_NEAR(last | 0xFF000000, 0xFFFF0000, 0);
  // The destination must match the source size; a surface twice as wide is refused.
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kSize * 2, kSize, desc.Format, D3DPOOL_SYSTEMMEM, &wrongSize, nullptr), D3D_OK);
  EXPECT_EQ(m_device->GetRenderTargetData(back, wrongSize), D3DERR_INVALIDCALL);
  wrongSize->Release();
  copy->Release();
  back->Release();
}

TEST_F(Targets, ResetRefusedWhileADefaultPoolTextureLives) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
  // Each Reset gets a fresh copy of m_pp because Reset may write into the structure it is given.
  D3DPRESENT_PARAMETERS pp = m_pp;
  // A live default-pool texture blocks Reset and leaves the device reporting D3DERR_DEVICENOTRESET
  // until a Reset succeeds.
  EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  texture->Release();
  pp = m_pp;
  EXPECT_EQ(m_device->Reset(&pp), D3D_OK);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
  // Reset returns device state to its defaults, so the fixture's declaration is set again before
  // drawing.
  m_device->SetVertexDeclaration(m_quadDecl);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF445566, 1.0f, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(3, 3), 0xFF445566, 0);
}

TEST_F(Targets, LostThenNotResetThenResetCycle) {
  // While the window is marked lost, Present and TestCooperativeLevel report D3DERR_DEVICELOST and
  // Reset is refused with the same code.
  KvrD3D9SetWindowLost(m_hwnd, TRUE);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->EndScene(), D3D_OK);  // no scene, but the lost loop may end one
  D3DPRESENT_PARAMETERS pp = m_pp;
  EXPECT_EQ(m_device->Reset(&pp), D3DERR_DEVICELOST);
  KvrD3D9SetWindowLost(m_hwnd, FALSE);
  // Once the window is no longer lost, the device reports D3DERR_DEVICENOTRESET until Reset
  // succeeds, and only then presents again.
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(m_device->Reset(&pp), D3D_OK);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace

namespace {

// A multisampled back buffer resolves at Present and at read-back.
TEST_F(Targets, MultisampledBackBufferPresentsAndReadsBack) {
  D3DPRESENT_PARAMETERS pp = m_pp;
  pp.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
  m_device->SetVertexDeclaration(nullptr);
  ASSERT_EQ(m_device->Reset(&pp), D3D_OK);
  m_device->SetVertexDeclaration(m_quadDecl);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
  DrawQuad(8, 8, 24, 24, 0xFFFFFF00);
  // With tolerance 0, reading back the 4-sample back buffer gives the resolved colour exactly in
  // the quad's interior and in the cleared area.
  EXPECT_COLOR_NEAR(BackBufferPixel(16, 16), 0xFFFFFF00, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(2, 2), 0xFF000080, 0);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  IDirect3DSurface9 *back = nullptr, *copy = nullptr;
  m_device->GetRenderTarget(0, &back);
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  EXPECT_EQ(m_device->GetRenderTargetData(back, copy), D3DERR_INVALIDCALL);  // resolve first, as in Direct3D
  copy->Release();
  back->Release();
}

// Face rows are stored top first like every target, so a cube lookup needs no remapping:
// +Z face, upper half red and lower half green, read through a samplerCube at (s, t) = (0, -+0.5).
TEST_F(Targets, CubeFacesSampleWithDirect3DOrientation) {
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(m_device->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr), D3D_OK);
  IDirect3DSurface9* face = nullptr;
  // Rows 0 to 3 of the +Z face are cleared red and rows 4 to 7 green.
  cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Z, 0, &face);
  m_device->SetRenderTarget(0, face);
  m_device->SetDepthStencilSurface(nullptr);
  const D3DRECT top{0, 0, 8, 4}, bottom{0, 4, 8, 8};
  m_device->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  m_device->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  face->Release();
  RestoreBackBuffer();
  IDirect3DVertexDeclaration9* decl = CoordDeclaration(m_device);
  m_device->SetTexture(0, cube);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // Direction (0, +0.5, 1) looks at the upper half of +Z in Direct3D's cube rules.
  for (float y : {0.5f, -0.5f}) {
    // The y = 0.5 direction is drawn into pixels 0 to 7 and the y = -0.5 direction into pixels 8
    // to 15, so one back-buffer row shows both lookups.
    const float px = y > 0 ? 0.0f : 8.0f;
    // Vertex colour is 0 but the stage selects only the texture; (u, v, w) = (0, y, 1) is the cube
    // direction, the same for every vertex.
    const CoordVertex quad[6] = {{px - 0.5f, -0.5f, 0, 1, 0, 0, y, 1},     {px + 7.5f, -0.5f, 0, 1, 0, 0, y, 1},
                       {px - 0.5f, 7.5f, 0, 1, 0, 0, y, 1},      {px + 7.5f, -0.5f, 0, 1, 0, 0, y, 1},
                       {px + 7.5f, 7.5f, 0, 1, 0, 0, y, 1},      {px - 0.5f, 7.5f, 0, 1, 0, 0, y, 1}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(CoordVertex)), D3D_OK);
  }
  // Direction (0, 0.5, 1) lands in the red upper half and (0, -0.5, 1) in the green lower half.
  EXPECT_COLOR_NEAR(BackBufferPixel(3, 3), 0xFFFF0000, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(11, 3), 0xFF00FF00, 0);
  m_device->SetTexture(0, nullptr);
  m_device->SetVertexDeclaration(m_quadDecl);
  decl->Release();
  cube->Release();
}

TEST_F(Targets, FullScreenDeviceRunsHeadless) {
  D3DPRESENT_PARAMETERS pp = m_pp;
  // The device is reset to full screen at 640x480; the reported display mode has to follow the new
  // back buffer width.
  pp.Windowed = FALSE;
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  m_device->SetVertexDeclaration(nullptr);
  ASSERT_EQ(m_device->Reset(&pp), D3D_OK);
  D3DDISPLAYMODE mode;
  m_device->GetDisplayMode(0, &mode);
  EXPECT_EQ(mode.Width, 640u);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  pp = m_pp;
  // Resetting with the fixture's parameters returns the device to windowed mode, and the fixture's
  // declaration is set again for later tests.
  ASSERT_EQ(m_device->Reset(&pp), D3D_OK);  // back to the window
  m_device->SetVertexDeclaration(m_quadDecl);
}

}  // namespace
