// The back buffer and the automatic depth surface drawn in the window's own framebuffer: the same
// pixels as a texture target gets, content and depth carried across every pairing and copy, and
// the window showing the frame after Present whichever way it was drawn.
#include <GL/glcorearb.h>
#include <SDL.h>
#include <kvr_shader_blob.h>

#include "gl_fixture.h"

namespace {

// Rows, columns and the direction of y as a pixel shader reads them: red = row, blue = column,
// green = 1 where dFdy of a coordinate growing downwards is positive.
const char kRowsPixelSource[] =
    "#version 330 core\n"
    "in vec4 kvr_v_TEXCOORD0;\n"
    "out vec4 kvr_out_0;\n"
    "void main() {\n"
    "  kvr_out_0 = vec4((gl_FragCoord.y - 0.5) / 255.0, dFdy(kvr_v_TEXCOORD0.y) > 0.0 ? 1.0 : 0.0,\n"
    "                   (gl_FragCoord.x - 0.5) / 255.0, 1.0);\n"
    "}\n";

struct XyzColor {
  float x, y, z;
  D3DCOLOR color;
};

class WindowScene : public GlDevice {
 protected:
  // One scene that meets every way the target's rows enter: fill-rule ties at integer corners,
  // culling by winding, a scissor rectangle, a viewport off the origin, transformed geometry,
  // depth testing, and a pixel shader reading gl_FragCoord and dFdy.
  void DrawScene() {
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101820, 1.0f, 0);
    const D3DRECT corner = {40, 2, 62, 10};
    m_device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF00C000, 1.0f, 0);
    m_device->SetVertexDeclaration(m_quadDecl);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    DrawQuad(3, 5, 20, 17, 0xFFFF0000, 0.3f);
    DrawQuad(10, 12, 30, 28, 0xFF0000FF, 0.6f);  // behind the red one where they overlap
    // Corners on pixel centres: the top and left edges take their pixels, the others do not.
    const TexturedVertex tie[4] = {{34, 46, 0.5f, 1, 0xFFFF8000, 0, 0}, {40, 46, 0.5f, 1, 0xFFFF8000, 0, 0},
                                   {34, 52, 0.5f, 1, 0xFFFF8000, 0, 0}, {40, 52, 0.5f, 1, 0xFFFF8000, 0, 0}};
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, tie, sizeof(TexturedVertex)), D3D_OK);
    m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    const RECT scissor = {4, 30, 25, 37};
    m_device->SetScissorRect(&scissor);
    DrawQuad(0, 26, 40, 44, 0xFFFFFF00, 0.2f);
    m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);

    // Transformed triangles in a viewport at (34, 12): the clockwise one is drawn, the
    // counter-clockwise one culled.
    D3DVIEWPORT9 viewport = {34, 12, 24, 30, 0.0f, 1.0f};
    m_device->SetViewport(&viewport);
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    m_device->SetTransform(D3DTS_WORLD, &identity);
    m_device->SetTransform(D3DTS_VIEW, &identity);
    m_device->SetTransform(D3DTS_PROJECTION, &identity);
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    const XyzColor clockwise[3] = {{-0.9f, 0.9f, 0.5f, 0xFFFF00FF}, {0.8f, 0.7f, 0.5f, 0xFF00FFFF}, {-0.6f, -0.9f, 0.5f, 0xFFFFFFFF}};
    const XyzColor counter[3] = {{-0.9f, -0.2f, 0.4f, 0xFF808080}, {0.2f, -0.9f, 0.4f, 0xFF808080}, {0.9f, 0.1f, 0.4f, 0xFF808080}};
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(XyzColor)), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(XyzColor)), D3D_OK);
    viewport = {0, 0, kSize, kSize, 0.0f, 1.0f};
    m_device->SetViewport(&viewport);

    m_device->SetVertexDeclaration(m_quadDecl);
    IDirect3DPixelShader9* ps = nullptr;
    const std::vector<DWORD> blob = ShaderBlob(KVR_SHADER_PIXEL, kRowsPixelSource, 0);
    ASSERT_EQ(m_device->CreatePixelShader(blob.data(), &ps), D3D_OK) << KvrD3D9GetShaderLog();
    m_device->SetPixelShader(ps);
    DrawQuad(44, 46, 60, 62, 0xFFFFFFFF, 0.1f, 0, 0, 1, 1);
    m_device->SetPixelShader(nullptr);
    ps->Release();
  }

  std::vector<D3DCOLOR> Read(IDirect3DSurface9* surface) {
    std::vector<D3DCOLOR> pixels = ReadColor(surface);
    for (D3DCOLOR& p : pixels) p |= 0xFF000000u;  // the back buffer has no alpha
    return pixels;
  }

  std::vector<D3DCOLOR> BackBuffer() {
    IDirect3DSurface9* back = nullptr;
    m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    std::vector<D3DCOLOR> pixels = Read(back);
    back->Release();
    return pixels;
  }

  // What the window's framebuffer holds, in Direct3D row order.
  std::vector<D3DCOLOR> Window() {
    auto read = reinterpret_cast<PFNGLREADPIXELSPROC>(SDL_GL_GetProcAddress("glReadPixels"));
    auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto buffer = reinterpret_cast<PFNGLREADBUFFERPROC>(SDL_GL_GetProcAddress("glReadBuffer"));
    bind(GL_READ_FRAMEBUFFER, 0);
    buffer(GL_BACK);
    std::vector<D3DCOLOR> rows((size_t)kSize * kSize);
    read(0, 0, kSize, kSize, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<D3DCOLOR> pixels(rows.size());
    for (UINT y = 0; y < kSize; ++y)
      for (UINT x = 0; x < kSize; ++x) pixels[y * kSize + x] = rows[(kSize - 1 - y) * kSize + x] | 0xFF000000u;
    return pixels;
  }

  static int Differences(const std::vector<D3DCOLOR>& a, const std::vector<D3DCOLOR>& b) {
    int bad = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i] && bad++ < 5)
        ADD_FAILURE() << "pixel (" << i % kSize << ", " << i / kSize << ") " << Hex(a[i]) << " vs " << Hex(b[i]);
    return bad;
  }
};

TEST_F(WindowScene, BackBufferDrawsTheSamePixelsAsATextureTarget) {
  DrawScene();
  const std::vector<D3DCOLOR> window = BackBuffer();

  IDirect3DTexture9* target = MakeTarget(kSize, kSize, D3DFMT_X8R8G8B8);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(m_device->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
            D3D_OK);
  IDirect3DSurface9* autoDepth = nullptr;
  m_device->GetDepthStencilSurface(&autoDepth);
  IDirect3DSurface9* surface = RenderInto(target);
  m_device->SetDepthStencilSurface(depth);
  DrawScene();
  const std::vector<D3DCOLOR> texture = Read(surface);
  RestoreBackBuffer();
  m_device->SetDepthStencilSurface(autoDepth);
  EXPECT_EQ(Differences(window, texture), 0);

  // The scene itself: the fill rule, the scissor, the shader's rows and columns.
  auto at = [&](int x, int y) { return window[(size_t)y * kSize + x]; };
  EXPECT_EQ(at(3, 5), 0xFFFF0000u);
  EXPECT_EQ(at(19, 16), 0xFFFF0000u);
  EXPECT_EQ(at(20, 16), 0xFF0000FFu);  // right edge excluded, blue beyond
  EXPECT_EQ(at(3, 4), 0xFF101820u);    // top edge: the row above stays clear
  EXPECT_EQ(at(4, 30), 0xFFFFFF00u);
  EXPECT_EQ(at(4, 37), 0xFF101820u);
  EXPECT_EQ(at(40, 2), 0xFF00C000u);
  EXPECT_EQ(at(40, 10), 0xFF101820u);
  EXPECT_EQ(at(34, 46), 0xFFFF8000u);
  EXPECT_EQ(at(39, 51), 0xFFFF8000u);
  EXPECT_EQ(at(40, 46), 0xFF101820u);
  EXPECT_EQ(at(34, 52), 0xFF101820u);
  EXPECT_EQ(at(44, 46), 0xFF2EFF2Cu);  // red 46, green 255, blue 44
  EXPECT_EQ(at(59, 61), 0xFF3DFF3Bu);
  surface->Release();
  depth->Release();
  autoDepth->Release();
  target->Release();
}

// Depth written in the window reaches a texture target sharing the automatic depth surface, and
// content drawn either way survives the switches, ColorFill and StretchRect.
TEST_F(WindowScene, ContentAndDepthFollowEveryPairing) {
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  DrawQuad(0, 0, 32, 64, 0xFFFF0000, 0.3f);  // left half, near

  IDirect3DTexture9* target = MakeTarget(kSize, kSize, D3DFMT_X8R8G8B8);
  IDirect3DSurface9* surface = nullptr;
  target->GetSurfaceLevel(0, &surface);
  m_device->SetRenderTarget(0, surface);  // keeps the automatic depth surface
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  DrawQuad(0, 0, 64, 64, 0xFF00FF00, 0.5f);  // farther: only the right half passes
  const std::vector<D3DCOLOR> texture = Read(surface);
  EXPECT_EQ(texture[10 * kSize + 5], 0xFF000000u);
  EXPECT_EQ(texture[10 * kSize + 50], 0xFF00FF00u);
  DrawQuad(0, 0, 64, 8, 0xFF0000FF, 0.4f);  // writes depth 0.4 in rows 0-7 of the right half

  RestoreBackBuffer();
  DrawQuad(0, 0, 64, 64, 0xFFFFFFFF, 0.45f);  // passes only where depth is still 1
  std::vector<D3DCOLOR> back = BackBuffer();
  EXPECT_EQ(back[10 * kSize + 5], 0xFFFF0000u);
  EXPECT_EQ(back[4 * kSize + 50], 0xFF000000u);   // depth 0.4 from the texture pass
  EXPECT_EQ(back[20 * kSize + 50], 0xFFFFFFFFu);  // depth 0.5 from the texture pass

  // Another depth surface with the back buffer: drawn in its texture, then back in the window.
  IDirect3DSurface9* depth = nullptr, *autoDepth = nullptr;
  m_device->GetDepthStencilSurface(&autoDepth);
  ASSERT_EQ(m_device->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
            D3D_OK);
  m_device->SetDepthStencilSurface(depth);
  m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  DrawQuad(40, 40, 48, 48, 0xFF808080, 0.9f);
  m_device->SetDepthStencilSurface(autoDepth);
  DrawQuad(56, 56, 64, 64, 0xFF404040, 0.1f);
  const RECT fill = {0, 60, 8, 64};
  IDirect3DSurface9* backSurface = nullptr;
  m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backSurface);
  EXPECT_EQ(m_device->ColorFill(backSurface, &fill, 0xFF123456), D3D_OK);
  const RECT from = {48, 0, 56, 8}, to = {8, 56, 16, 64};
  EXPECT_EQ(m_device->StretchRect(surface, &from, backSurface, &to, D3DTEXF_NONE), D3D_OK);
  DrawQuad(24, 0, 26, 2, 0xFFABCDEF, 0.0f);
  back = BackBuffer();
  EXPECT_EQ(back[10 * kSize + 5], 0xFFFF0000u);
  EXPECT_EQ(back[44 * kSize + 44], 0xFF808080u);
  EXPECT_EQ(back[60 * kSize + 60], 0xFF404040u);
  EXPECT_EQ(back[62 * kSize + 4], 0xFF123456u);
  EXPECT_EQ(back[58 * kSize + 10], 0xFF0000FFu);
  EXPECT_EQ(back[1 * kSize + 25], 0xFFABCDEFu);
  EXPECT_EQ(back[20 * kSize + 50], 0xFFFFFFFFu);

  backSurface->Release();
  depth->Release();
  autoDepth->Release();
  surface->Release();
  target->Release();
}

// The window shows what was drawn, whether the frame was drawn in it or in the back buffer's
// texture (a separate depth surface) and copied at Present.
TEST_F(WindowScene, PresentShowsTheFrameInTheWindow) {
  DrawScene();
  const std::vector<D3DCOLOR> drawn = BackBuffer();
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(Differences(Window(), drawn), 0);

  IDirect3DSurface9* depth = nullptr, *autoDepth = nullptr;
  m_device->GetDepthStencilSurface(&autoDepth);
  ASSERT_EQ(m_device->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
            D3D_OK);
  m_device->SetDepthStencilSurface(depth);
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF402010, 1.0f, 0);
  DrawQuad(8, 8, 24, 20, 0xFF00FFFF, 0.5f);
  const std::vector<D3DCOLOR> second = BackBuffer();
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(Differences(Window(), second), 0);
  EXPECT_EQ(second[10 * kSize + 10], 0xFF00FFFFu);
  m_device->SetDepthStencilSurface(autoDepth);
  depth->Release();
  autoDepth->Release();
}

}  // namespace
