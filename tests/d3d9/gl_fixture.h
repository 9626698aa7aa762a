// A GL device on a hidden SDL window for the conformance tests, and helpers to draw
// pre-transformed quads and read pixels back in Direct3D row order.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>
#include <kvr_d3d9_host.h>

#include <string>
#include <vector>

struct SDL_Window;

// POSITIONT FLOAT4, COLOR, TEXCOORD0 FLOAT2: the renderer's textured-quad layout (28 bytes).
struct TexturedVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

class GlDevice : public ::testing::Test {
 protected:
  static constexpr UINT kSize = 64;
  void SetUp() override;
  void TearDown() override;

  // Pixel (x, y) of the back buffer (A8R8G8B8 layout, alpha as stored).
  D3DCOLOR BackBufferPixel(UINT x, UINT y);
  std::vector<D3DCOLOR> ReadColor(IDirect3DSurface9* surface);  // 32-bit surfaces
  // A pre-transformed quad covering pixels [x0, x1) x [y0, y1) with corners at -0.5.
  void DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f, float u0 = 0, float v0 = 0,
                float u1 = 1, float v1 = 1);
  IDirect3DTexture9* MakeTexture(UINT w, UINT h, D3DFORMAT format, const void* bytes, UINT rowBytes);
  IDirect3DTexture9* MakeTarget(UINT w, UINT h, D3DFORMAT format);
  // Renders into level 0 of a render-target texture with no depth surface; Restore goes back.
  IDirect3DSurface9* RenderInto(IDirect3DTexture9* target);
  void RestoreBackBuffer();

  SDL_Window* m_window = nullptr;
  HWND m_hwnd = nullptr;
  IDirect3D9* m_d3d = nullptr;
  IDirect3DDevice9* m_device = nullptr;
  IDirect3DVertexDeclaration9* m_quadDecl = nullptr;
  D3DPRESENT_PARAMETERS m_pp{};
};

// Channel distance of two colours.
int ColorDistance(D3DCOLOR a, D3DCOLOR b);
std::string Hex(D3DCOLOR c);
#define EXPECT_COLOR_NEAR(actual, expected, tolerance) \
  EXPECT_LE(ColorDistance(actual, expected), tolerance) << Hex(actual) << " vs expected " << Hex(expected)

// A shader blob of kvr_shader_blob.h around GLSL source.
std::vector<DWORD> ShaderBlob(uint32_t stage, const std::string& glsl, uint32_t constants);
