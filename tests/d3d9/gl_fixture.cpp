/*
 * Builds the Direct3D 9 device that the GL conformance tests draw on, plus the helpers they use to
 * draw and read it. SetUp brings up SDL video, a hidden window and its window handle, creates a
 * windowed device with an auto D24X8 depth buffer, and binds the textured-quad declaration that
 * DrawQuad's vertices depend on. TearDown undoes these steps in reverse order. Pixel reads go
 * through KvrD3D9ReadSurface into tightly packed 32-bit rows, and the free helpers compare colours
 * and wrap GLSL in a shader blob.
 */
#include "gl_fixture.h"

#include <SDL.h>
#include <kvr_shader_blob.h>
#include <kvr_win32_host.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void GlDevice::SetUp() {
  // Headless machines draw on Mesa's software GL through SDL's offscreen driver.
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // An ASSERT here returns only from SetUp; TearDown still runs, which is why it checks each
  // member for null.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  KvrPrepareDeviceWindow();
  m_window = SDL_CreateWindow("d3d9 conformance", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(m_window, nullptr) << SDL_GetError();
  m_hwnd = KvrCreateWindowHandle(m_window, WS_OVERLAPPEDWINDOW);
  m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(m_d3d, nullptr);
  // The back buffer is kSize square, so BackBufferPixel can index it as y * kSize + x;
  // D3DFMT_UNKNOWN takes the display format in windowed mode.
  m_pp.BackBufferWidth = m_pp.BackBufferHeight = kSize;
  m_pp.BackBufferFormat = D3DFMT_UNKNOWN;
  m_pp.BackBufferCount = 1;
  m_pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  m_pp.hDeviceWindow = m_hwnd;
  m_pp.Windowed = TRUE;
  m_pp.EnableAutoDepthStencil = TRUE;
  m_pp.AutoDepthStencilFormat = D3DFMT_D24X8;
  m_pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &m_pp, &m_device), D3D_OK);
  // Offsets 0, 16 and 20 match TexturedVertex: a 16-byte FLOAT4 position, a 4-byte colour and 8
  // bytes of texture coordinates, 28 bytes a vertex.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &m_quadDecl), D3D_OK);
  // Bound only here; DrawQuad does not set it, so a test that binds another declaration or FVF
  // must bind this one again before DrawQuad.
  ASSERT_EQ(m_device->SetVertexDeclaration(m_quadDecl), D3D_OK);
}

void GlDevice::TearDown() {
  if (m_quadDecl) m_quadDecl->Release();
  if (m_device) {
    // The declaration is released and unbound before the device's final Release, which must return
    // 0, so any device reference a test still holds fails here.
    m_device->SetVertexDeclaration(nullptr);
    EXPECT_EQ(m_device->Release(), 0u) << "a test leaked a device reference";
  }
  if (m_d3d) m_d3d->Release();
  KvrDestroyWindowHandle(m_hwnd);
  if (m_window) SDL_DestroyWindow(m_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  KvrD3D9ResetTestHooks();
}

// Reads the whole surface at a row pitch of Width * 4 bytes; if the read fails, the failure is
// recorded and the zero-filled vector is returned.
std::vector<D3DCOLOR> GlDevice::ReadColor(IDirect3DSurface9* surface) {
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  std::vector<D3DCOLOR> pixels((size_t)desc.Width * desc.Height);
  EXPECT_EQ(KvrD3D9ReadSurface(surface, pixels.data(), desc.Width * 4), D3D_OK);
  return pixels;
}

// Reads the full back buffer on every call; x and y must both be below kSize, e.g. (10, 32) reads
// element 32 * 64 + 10 = 2058.
D3DCOLOR GlDevice::BackBufferPixel(UINT x, UINT y) {
  IDirect3DSurface9* back = nullptr;
  m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  const std::vector<D3DCOLOR> pixels = ReadColor(back);
  back->Release();
  return pixels[(size_t)y * kSize + x];
}

void GlDevice::DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z, float u0, float v0, float u1,
                        float v1) {
  // Two triangles share the (x1, y0) to (x0, y1) diagonal. The -0.5 shift puts edges between pixel
  // centres: x0 = 0, x1 = 4 gives edges at -0.5 and 3.5, covering columns 0 to 3.
  const TexturedVertex v[6] = {{x0 - 0.5f, y0 - 0.5f, z, 1, color, u0, v0}, {x1 - 0.5f, y0 - 0.5f, z, 1, color, u1, v0},
                               {x0 - 0.5f, y1 - 0.5f, z, 1, color, u0, v1}, {x1 - 0.5f, y0 - 0.5f, z, 1, color, u1, v0},
                               {x1 - 0.5f, y1 - 0.5f, z, 1, color, u1, v1}, {x0 - 0.5f, y1 - 0.5f, z, 1, color, u0, v1}};
  ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TexturedVertex)), D3D_OK);
}

IDirect3DTexture9* GlDevice::MakeTexture(UINT w, UINT h, D3DFORMAT format, const void* bytes, UINT rowBytes) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(m_device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  if (!texture) return nullptr;
  D3DLOCKED_RECT locked;
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Block formats copy one row of 4x4 blocks at a time, so h = 6 copies (6 + 3) / 4 = 2 rows and
  // rowBytes is a block row's size; rowBytes must not exceed locked.Pitch.
  const bool dxt = format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
  for (UINT y = 0; y < (dxt ? (h + 3) / 4 : h); ++y)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + (size_t)y * locked.Pitch,
                static_cast<const uint8_t*>(bytes) + (size_t)y * rowBytes, rowBytes);
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  return texture;
}

IDirect3DTexture9* GlDevice::MakeTarget(UINT w, UINT h, D3DFORMAT format) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(m_device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
  return texture;
}

IDirect3DSurface9* GlDevice::RenderInto(IDirect3DTexture9* target) {
  IDirect3DSurface9* surface = nullptr;
  EXPECT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
  EXPECT_EQ(m_device->SetRenderTarget(0, surface), D3D_OK);
  // With no depth surface bound, the target's size need not fit the auto depth buffer;
  // RestoreBackBuffer does not bind depth again.
  m_device->SetDepthStencilSurface(nullptr);
  return surface;
}

void GlDevice::RestoreBackBuffer() {
  IDirect3DSurface9* back = nullptr;
  m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  m_device->SetRenderTarget(0, back);
  back->Release();
}

// Largest per-byte difference over all four channels, alpha included: 0xFFFF8040 against
// 0xFFFF7F40 gives 1.
int ColorDistance(D3DCOLOR a, D3DCOLOR b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
    worst = std::max(worst, d < 0 ? -d : d);
  }
  return worst;
}

std::string Hex(D3DCOLOR c) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", (unsigned)c);
  return text;
}

std::vector<DWORD> ShaderBlob(uint32_t stage, const std::string& glsl, uint32_t constants) {
  // The version word is the first value only for KVR_SHADER_VERTEX; any other stage gets the
  // second. The header records the source length, so padding is not part of the GLSL.
  KvrShaderBlobHeader header{KVR_SHADER_BLOB_MAGIC, stage, stage == KVR_SHADER_VERTEX ? 0xFFFE0300u : 0xFFFF0300u,
                             (uint32_t)glsl.size(), constants};
  // Rounds up to whole DWORDs and zero-fills: 23 bytes give (23 + 3) / 4 = 6 DWORDs, with the last
  // byte zero.
  std::vector<DWORD> blob((sizeof header + glsl.size() + 3) / 4, 0);
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(reinterpret_cast<char*>(blob.data()) + sizeof header, glsl.data(), glsl.size());
  return blob;
}
