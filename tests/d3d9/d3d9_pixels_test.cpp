// What the renderer's draws put on screen: clears, pixel centres, culling, depth, alpha test.
#include <cstring>
#include <vector>

#include "gl_fixture.h"

namespace {

using Pixels = GlDevice;

// A pretransformed vertex, screen position with rhw followed by a diffuse colour at byte 16, as
// ColorDeclaration describes it.
struct ColorVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
};

// Declaration matching ColorVertex; the caller releases it and restores m_quadDecl. A creation
// failure is reported through EXPECT and returns null.
IDirect3DVertexDeclaration9* ColorDeclaration(IDirect3DDevice9* device) {
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  EXPECT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
  return decl;
}

// Stage 0 outputs the vertex colour and alpha unchanged, so pixels show exactly the diffuse value.
void SelectDiffuse(IDirect3DDevice9* device) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

TEST_F(Pixels, ClearFillsBothCornersWithTheColour) {
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), D3D_OK);
  EXPECT_COLOR_NEAR(BackBufferPixel(0, 0), 0xFF336699, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(kSize - 1, kSize - 1), 0xFF336699, 0);
}

TEST_F(Pixels, ClearHonoursViewportAndScissor) {
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // The viewport covers x and y 8 to 23, and the scissor keeps x below 12, so the second Clear
  // fills only x 8 to 11, y 8 to 23.
  const D3DVIEWPORT9 vp{8, 8, 16, 16, 0, 1};
  ASSERT_EQ(m_device->SetViewport(&vp), D3D_OK);
  const RECT scissor{0, 0, 12, 64};
  m_device->SetScissorRect(&scissor);
  m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(8, 8), 0xFFFFFFFF, 0);
  // (11, 23) is the far corner still inside both.
  EXPECT_COLOR_NEAR(BackBufferPixel(11, 23), 0xFFFFFFFF, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(12, 8), 0xFF000000, 0);  // scissor
  EXPECT_COLOR_NEAR(BackBufferPixel(7, 8), 0xFF000000, 0);   // viewport
  // y 24 is just below the viewport.
  EXPECT_COLOR_NEAR(BackBufferPixel(8, 24), 0xFF000000, 0);
}

// A quad with its corners at x - 0.5 maps texel (i, j) to pixel (x + i, y + j), point or linear.
TEST_F(Pixels, PretransformedQuadReproducesTexelsOneToOne) {
  D3DCOLOR texels[4 * 4];
  // Every texel is distinct: red i*16, green 255 - i*16, blue i*7, all opaque.
  for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (uint32_t)(i * 16) << 16 | (uint32_t)(255 - i * 16) << 8 | (uint32_t)(i * 7);
  IDirect3DTexture9* texture = MakeTexture(4, 4, D3DFMT_A8R8G8B8, texels, 16);
  // Both filters must give exact texels, since each pixel centre samples a texel centre.
  for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->SetTexture(0, texture);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    // Corners at 9.5 and 13.5 cover exactly pixels 10 to 13 in x and 20 to 23 in y.
    DrawQuad(10, 20, 14, 24, 0xFFFFFFFF);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) EXPECT_COLOR_NEAR(BackBufferPixel(10 + i, 20 + j), texels[j * 4 + i], 1) << i << "," << j;
    // Pixels just outside on the left and right keep the clear colour.
    EXPECT_COLOR_NEAR(BackBufferPixel(9, 20), 0xFF000000, 0);
    EXPECT_COLOR_NEAR(BackBufferPixel(14, 23), 0xFF000000, 0);
  }
  m_device->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(Pixels, PointAndLinePrimitivesHitDirect3DPixels) {
  IDirect3DVertexDeclaration9* decl = ColorDeclaration(m_device);
  m_device->SetVertexDeclaration(decl);
  SelectDiffuse(m_device);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // A point at integer coordinates lands on exactly that pixel and no neighbour.
  const ColorVertex point{5, 7, 0.5f, 1, 0xFFFF0000};
  ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
  const ColorVertex line[2] = {{10, 10, 0.5f, 1, 0xFF00FF00}, {20, 10, 0.5f, 1, 0xFF00FF00}};
  const WORD indices[2] = {0, 1};
  ASSERT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 2, 1, indices, D3DFMT_INDEX16, line, sizeof(ColorVertex)),
            D3D_OK);
  EXPECT_COLOR_NEAR(BackBufferPixel(5, 7), 0xFFFF0000, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(6, 7), 0xFF000000, 0);
  // Only the interior x 11 to 18 is checked, plus x 21 outside; the end pixels are not checked.
  for (int x = 11; x < 19; ++x) EXPECT_COLOR_NEAR(BackBufferPixel(x, 10), 0xFF00FF00, 0) << x;
  // The line is one pixel thick.
  EXPECT_COLOR_NEAR(BackBufferPixel(15, 9), 0xFF000000, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(15, 11), 0xFF000000, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(21, 10), 0xFF000000, 0);
  // Puts back the fixture's declaration for later DrawQuad calls.
  m_device->SetVertexDeclaration(m_quadDecl);
  decl->Release();
}

// Integer vertices put pixel centres on the edges: Direct3D's top-left rule fills [10, 30) x [20, 40).
TEST_F(Pixels, RectangleAtIntegerCornersFollowsTheTopLeftRule) {
  SelectDiffuse(m_device);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  DrawQuad(10.5f, 20.5f, 30.5f, 40.5f, 0xFFFFFFFF);  // corners at exactly (10, 20) and (30, 40)
  IDirect3DSurface9* back = nullptr;
  m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  const std::vector<D3DCOLOR> pixels = ReadColor(back);
  back->Release();
  // A margin of 2 pixels around the rectangle is scanned: edges through pixel centres fill the top
  // and left rows (x 10, y 20) but not the right and bottom ones (x 30, y 40).
  for (int y = 18; y < 42; ++y)
    for (int x = 8; x < 32; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 20 && y < 40;
      EXPECT_COLOR_NEAR(pixels[y * kSize + x], inside ? 0xFFFFFFFF : 0xFF000000, 0) << x << "," << y;
    }
}

// Direct3D: CCW (the default) culls triangles wound counter-clockwise on screen (y down).
TEST_F(Pixels, CullModesFollowScreenWinding) {
  IDirect3DVertexDeclaration9* decl = ColorDeclaration(m_device);
  m_device->SetVertexDeclaration(decl);
  SelectDiffuse(m_device);
  // Screen order (0,0), (30,0), (0,30) goes right, then down-left: clockwise with y down.
  const ColorVertex clockwise[3] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {30, 0, 0.5f, 1, 0xFFFF0000}, {0, 30, 0.5f, 1, 0xFFFF0000}};
  // (34,0), (34,30), (64,0) goes down first, so it is counter-clockwise.
  const ColorVertex counter[3] = {{34, 0, 0.5f, 1, 0xFF00FF00}, {34, 30, 0.5f, 1, 0xFF00FF00}, {64, 0, 0.5f, 1, 0xFF00FF00}};
  const struct {
    DWORD mode;
    bool clockwiseVisible, counterVisible;
  } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
  for (const auto& c : cases) {
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_device->SetRenderState(D3DRS_CULLMODE, c.mode);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ColorVertex));
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ColorVertex));
    // (5, 5) lies inside the clockwise triangle and (38, 5) inside the other.
    EXPECT_COLOR_NEAR(BackBufferPixel(5, 5), c.clockwiseVisible ? 0xFFFF0000 : 0xFF000000, 0) << "cull " << c.mode;
    EXPECT_COLOR_NEAR(BackBufferPixel(38, 5), c.counterVisible ? 0xFF00FF00 : 0xFF000000, 0) << "cull " << c.mode;
  }
  m_device->SetVertexDeclaration(m_quadDecl);
  decl->Release();
}

// Lists of thousands of triangles, from client memory and from a buffer at a start vertex, keep
// their order: the last quad of the list is on top. Quad 0 covers everything in colour C, the
// next-to-last everything in B and the last the left half in A.
TEST_F(Pixels, LongTriangleListsDrawInOrderFromTheirStartVertex) {
  IDirect3DVertexDeclaration9* decl = ColorDeclaration(m_device);
  m_device->SetVertexDeclaration(decl);
  SelectDiffuse(m_device);
  // 3001 quads, two triangles each: 6002 triangles from 18006 vertices.
  constexpr int kQuads = 3001;
  constexpr D3DCOLOR kA = 0xFF20C040, kB = 0xFF4060E0, kC = 0xFFFF0000;
  std::vector<ColorVertex> vertices;
  for (int k = 0; k < kQuads; ++k) {
    // Only the last quad stops at x 32.
    const float right = k == kQuads - 1 ? 32.0f : 64.0f;
    // Filler quads get distinct opaque colours from k * 977, and none of them should remain
    // visible.
    const D3DCOLOR color = k == 0 ? kC : k == kQuads - 1 ? kA : k == kQuads - 2 ? kB : 0xFF000000u | (uint32_t)k * 977u;
    // Corners at -0.5 and 63.5 cover the whole 64x64 target.
    const ColorVertex quad[6] = {{-0.5f, -0.5f, 0.5f, 1, color},        {right - 0.5f, -0.5f, 0.5f, 1, color},
                                 {-0.5f, 63.5f, 0.5f, 1, color},        {right - 0.5f, -0.5f, 0.5f, 1, color},
                                 {right - 0.5f, 63.5f, 0.5f, 1, color}, {-0.5f, 63.5f, 0.5f, 1, color}};
    vertices.insert(vertices.end(), quad, quad + 6);
  }
  const UINT bytes = (UINT)(vertices.size() * sizeof(ColorVertex));
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(m_device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, vertices.data(), bytes);
  buffer->Unlock();

  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // Drawn in order, the last quad leaves A on the left half and the one before it leaves B on the
  // right.
  ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2 * kQuads, vertices.data(), sizeof(ColorVertex)), D3D_OK);
  EXPECT_COLOR_NEAR(BackBufferPixel(5, 5), kA, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(40, 60), kB, 0);

  // From the buffer without quad 0 and without the last quad: B everywhere, C nowhere.
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  m_device->SetStreamSource(0, buffer, 0, sizeof(ColorVertex));
  // Start vertex 6 skips quad 0, and 2 * (3001 - 2) = 5998 triangles draw quads 1 to 2999, ending
  // with the B quad; C would show if the start vertex were ignored, A if the count ran one quad
  // too far.
  ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2 * (kQuads - 2)), D3D_OK);
  EXPECT_COLOR_NEAR(BackBufferPixel(5, 5), kB, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(63, 63), kB, 0);
  m_device->SetStreamSource(0, nullptr, 0, 0);
  buffer->Release();
  m_device->SetVertexDeclaration(m_quadDecl);
  decl->Release();
}

// A vertex buffer made after another was released (GL may hand out the same buffer name) is the
// one drawn from, with the same declaration, stride and offset.
TEST_F(Pixels, AVertexBufferMadeAfterAReleasedOneIsTheOneDrawn) {
  IDirect3DVertexDeclaration9* decl = ColorDeclaration(m_device);
  m_device->SetVertexDeclaration(decl);
  SelectDiffuse(m_device);
  // Each pass makes a new buffer after releasing the last one, so drawing from a stale binding
  // would show the previous colour.
  for (D3DCOLOR color : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
    const ColorVertex quad[6] = {{-0.5f, -0.5f, 0.5f, 1, color},  {63.5f, -0.5f, 0.5f, 1, color},
                                 {-0.5f, 63.5f, 0.5f, 1, color},  {63.5f, -0.5f, 0.5f, 1, color},
                                 {63.5f, 63.5f, 0.5f, 1, color},  {-0.5f, 63.5f, 0.5f, 1, color}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    buffer->Unlock();
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_device->SetStreamSource(0, buffer, 0, sizeof(ColorVertex));
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    EXPECT_COLOR_NEAR(BackBufferPixel(30, 30), color, 0);
    m_device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
  }
  m_device->SetVertexDeclaration(m_quadDecl);
  decl->Release();
}

// Multi-pass lighting: the same geometry again with ZWRITE off and ONE/ONE blending adds up.
TEST_F(Pixels, AdditiveSecondPassAtEqualDepthBrightens) {
  // Untransformed positions, so this draw goes through the transforms instead of taking screen
  // coordinates.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &decl), D3D_OK);
  m_device->SetVertexDeclaration(decl);
  SelectDiffuse(m_device);
  // Transformed by world x view x projection: a slanted triangle so depth varies across it.
  D3DMATRIX proj = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.25f, 1}}};
  m_device->SetTransform(D3DTS_PROJECTION, &proj);
  struct V {
    float x, y, z;
    D3DCOLOR c;
  } tri[3] = {{-1, 1, 0.1f, 0xFF404040}, {1, 1, 0.9f, 0xFF404040}, {-1, -1, 0.5f, 0xFF404040}};
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  // Second pass: the same depths pass the default LESSEQUAL test, and with z writes off the depth
  // buffer keeps what the first pass wrote.
  m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
  // 0x40 + 0x40 per channel gives 0x80 where both passes land.
  for (UINT p : {4u, 10u, 20u}) EXPECT_COLOR_NEAR(BackBufferPixel(p, p), 0xFF808080, 1) << p;
  m_device->SetVertexDeclaration(m_quadDecl);
  decl->Release();
}

// Constant depth bias reaches lines too: a line on a quad at the same depth is hidden by it.
TEST_F(Pixels, DepthBiasHidesCoplanarLine) {
  IDirect3DVertexDeclaration9* decl = ColorDeclaration(m_device);
  // With bias 0 the line must win at equal depth; 0.01 pushes it behind the quad.
  for (float bias : {0.0f, 0.01f}) {
    m_device->SetVertexDeclaration(m_quadDecl);
    SelectDiffuse(m_device);
    // Zero bias while drawing the quad, so only the line is offset.
    m_device->SetRenderState(D3DRS_DEPTHBIAS, 0);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 64, 64, 0xFFFF0000, 0.5f);
    DWORD bits;
    // The float bias goes into the render state as its bit pattern.
    std::memcpy(&bits, &bias, 4);
    m_device->SetRenderState(D3DRS_DEPTHBIAS, bits);
    m_device->SetVertexDeclaration(decl);
    const ColorVertex line[2] = {{4, 30, 0.5f, 1, 0xFF00FF00}, {60, 30, 0.5f, 1, 0xFF00FF00}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(ColorVertex)), D3D_OK);
    // Under the default LESSEQUAL equal depth passes, so the line shows; the bias moves it deeper
    // and the red quad stays.
    EXPECT_COLOR_NEAR(BackBufferPixel(30, 30), bias == 0 ? 0xFF00FF00 : 0xFFFF0000, 0) << "bias " << bias;
  }
  m_device->SetRenderState(D3DRS_DEPTHBIAS, 0);
  m_device->SetVertexDeclaration(m_quadDecl);
  decl->Release();
}

TEST_F(Pixels, AlphaTestDiscardsEvenWithColourWritesOff) {
  SelectDiffuse(m_device);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // Together with GREATER, only alpha above 127 passes.
  m_device->SetRenderState(D3DRS_ALPHAREF, 127);
  m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  DrawQuad(0, 0, 16, 16, 0x40FF0000);  // alpha 64: discarded
  DrawQuad(16, 0, 32, 16, 0xC000FF00);  // alpha 192: drawn
  EXPECT_COLOR_NEAR(BackBufferPixel(8, 8), 0xFF000000, 0);
  EXPECT_COLOR_NEAR(BackBufferPixel(24, 8), 0xFF00FF00, 0);
  // A discarded cut-out writes no depth either, so a later draw behind it still shows.
  m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  // With colour writes off, alpha 64 fails the test; had it still written depth 0.2, the blue quad
  // at 0.6 would fail the depth test.
  DrawQuad(0, 20, 16, 36, 0x40FF0000, 0.2f);
  m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  m_device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  // Alpha test is off for this quad, so only depth decides.
  DrawQuad(0, 20, 16, 36, 0xFF0000FF, 0.6f);
  EXPECT_COLOR_NEAR(BackBufferPixel(8, 28), 0xFF0000FF, 0);
}

TEST_F(Pixels, ClearResetsDepthAfterZWriteDisabled) {
  SelectDiffuse(m_device);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // Writes depth 0.2 everywhere.
  DrawQuad(0, 0, 64, 64, 0xFFFF0000, 0.2f);
  m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  // Clear must reset depth even with z writes off, and colour even with a colour mask of 0.
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  EXPECT_COLOR_NEAR(BackBufferPixel(5, 5), 0xFF000000, 0);  // colour cleared despite the mask
  m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  // Passes only if depth went back to 1.0; at 0.2 the quad at 0.5 would fail.
  DrawQuad(0, 0, 64, 64, 0xFF00FF00, 0.5f);
  EXPECT_COLOR_NEAR(BackBufferPixel(5, 5), 0xFF00FF00, 0);
}

TEST_F(Pixels, PresentAndScreenshotKeepTheFrame) {
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0);
  const std::string path = ::testing::TempDir() + "d3d9_screenshot.png";
  ASSERT_EQ(KvrD3D9SaveScreenshot(m_hwnd, path.c_str()), D3D_OK);
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  unsigned char magic[8] = {};
  EXPECT_EQ(std::fread(magic, 1, 8, file), 8u);
  std::fclose(file);
  // The file must start with the 8-byte PNG signature.
  EXPECT_EQ(std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->EndScene(), D3D_OK);
  // Present runs before the front buffer is read, so the cleared frame is the one shown.
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  IDirect3DSurface9* front = nullptr;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &front, nullptr), D3D_OK);
  // GetFrontBufferData copies the presented frame into the system-memory A8R8G8B8 surface, whose
  // first pixel must hold the clear colour.
  ASSERT_EQ(m_device->GetFrontBufferData(0, front), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  D3DCOLOR first;
  std::memcpy(&first, locked.pBits, 4);
  EXPECT_COLOR_NEAR(first, 0xFF112233, 0);
  front->UnlockRect();
  front->Release();
}

}  // namespace
