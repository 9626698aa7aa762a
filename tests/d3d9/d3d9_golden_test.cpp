// A small scene compared with its reference image in tests/golden/d3d9. Regenerate on purpose,
// and look at the result before committing it:
//   KVR_UPDATE_GOLDEN=1 ctest --test-dir build -R Golden
#include <cstdlib>
#include <cstring>

#include "gl_fixture.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

using Golden = GlDevice;

TEST_F(Golden, SceneMatchesReferenceImage) {
  // Clears colour and depth to a fixed background before both draws.
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
  // Gouraud quad, then a bilinearly magnified checker with alpha blending over it.
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The first pass takes its colour only from the vertices.
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // Corners at 3.5 and 60.5 in strip order top-left, top-right, bottom-left, bottom-right,
  // coloured red, green, blue and white, with the colours interpolated between them.
  const TexturedVertex gouraud[4] = {{3.5f, 3.5f, 0.5f, 1, 0xFFFF0000, 0, 0}, {60.5f, 3.5f, 0.5f, 1, 0xFF00FF00, 0, 0},
                                     {3.5f, 40.5f, 0.5f, 1, 0xFF0000FF, 0, 0}, {60.5f, 40.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, gouraud, sizeof(TexturedVertex)), D3D_OK);
  D3DCOLOR checker[16];
  // i ^ (i >> 2) flips parity on each row of 4, giving a checkerboard of yellow at alpha 0xC0 and
  // black at alpha 0x40.
  for (int i = 0; i < 16; ++i) checker[i] = ((i ^ (i >> 2)) & 1) ? 0xC0FFFF00 : 0x40000000;
  // The pitch of 16 bytes is one row of 4 texels.
  IDirect3DTexture9* texture = MakeTexture(4, 4, D3DFMT_A8R8G8B8, checker, 16);
  m_device->SetTexture(0, texture);
  m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // MODULATE with white diffuse leaves the texel unchanged, and its alpha drives the SRCALPHA /
  // INVSRCALPHA blend.
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // The 4x4 texture covers 32x32 pixels, so linear filtering blends across the checker edges and
  // clamping keeps the border from wrapping.
  DrawQuad(16, 24, 48, 56, 0xFFFFFFFF, 0.4f);
  m_device->SetTexture(0, nullptr);
  texture->Release();

  // The reference directory comes from the environment; without it the test fails.
  const char* dir = std::getenv("KVR_GOLDEN_DIR");
  ASSERT_NE(dir, nullptr);
  const std::string path = std::string(dir) + "/scene.png";
  // Update mode writes the current frame as the new reference and skips the comparison.
  if (std::getenv("KVR_UPDATE_GOLDEN")) {
    ASSERT_EQ(KvrD3D9SaveScreenshot(m_hwnd, path.c_str()), D3D_OK);
    GTEST_SKIP() << "wrote " << path << "; look at it before committing";
  }
  int w = 0, h = 0, channels = 0;
  // Forced to 4 channels, so each pixel is r, g, b, a bytes whatever the file stores.
  unsigned char* reference = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(reference, nullptr) << "missing " << path << "; regenerate with KVR_UPDATE_GOLDEN=1";
  ASSERT_EQ(w, (int)kSize);
  ASSERT_EQ(h, (int)kSize);
  IDirect3DSurface9* back = nullptr;
  m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  const std::vector<D3DCOLOR> pixels = ReadColor(back);
  back->Release();
  int bad = 0;
  for (int i = 0; i < w * h; ++i) {
    const unsigned char* r = reference + i * 4;
    // The reference's alpha is dropped and its colour rebuilt as opaque ARGB.
    const D3DCOLOR expected = 0xFF000000u | (D3DCOLOR)r[0] << 16 | (D3DCOLOR)r[1] << 8 | r[2];
    // The back buffer's alpha is forced opaque as well; a distance over 2 counts as bad, and only
    // the first five bad pixels get their own message while bad still counts every one.
    if (ColorDistance(pixels[i] | 0xFF000000u, expected) > 2 && bad++ < 5)
      ADD_FAILURE() << "pixel (" << i % w << ", " << i / w << ") " << Hex(pixels[i]) << " vs " << Hex(expected);
  }
  EXPECT_EQ(bad, 0);
  stbi_image_free(reference);
}

}  // namespace
