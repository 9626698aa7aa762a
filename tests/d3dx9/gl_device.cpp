/*
 * Gives each drawing test a Direct3D 9 device on a hidden kSize x kSize SDL window, plus a way to
 * read its back buffer. SetUp goes in order: SDL video, the SDL window, a window handle wrapped
 * around it, the IDirect3D9 object, then a windowed HAL device with an automatic depth buffer.
 * TearDown releases these in reverse and checks that the test returned every device reference it
 * took. BackBuffer copies the rendered pixels into a vector. ColorDistance gives the tolerance
 * measure that tests use to compare those pixels.
 */
#include "gl_device.h"

#include <SDL.h>
#include <kvr_win32_host.h>

#include <cstdlib>

void GlDevice::SetUp() {
  // Headless machines draw on Mesa's software GL through SDL's offscreen driver.
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // ASSERT_* returns from SetUp on failure, so the test body is skipped but TearDown still runs.
  // TearDown relies on every field still holding its null initialiser to skip what was never
  // created.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  KvrPrepareDeviceWindow();
  window_ = SDL_CreateWindow("d3dx9", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window_, nullptr) << SDL_GetError();
  hwnd_ = KvrCreateWindowHandle(window_, WS_OVERLAPPEDWINDOW);
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d_, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = pp.BackBufferHeight = kSize;
  // In windowed mode D3DFMT_UNKNOWN makes the back buffer take the current display format.
  pp.BackBufferFormat = D3DFMT_UNKNOWN;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = hwnd_;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24X8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_), D3D_OK);
}

void GlDevice::TearDown() {
  if (device_) {
    // Release returns the references left after this one, so anything other than 0 means a test
    // kept a device reference or a child object that holds one.
    EXPECT_EQ(device_->Release(), 0u) << "a test leaked a device reference";
  }
  if (d3d_) d3d_->Release();
  if (hwnd_) KvrDestroyWindowHandle(hwnd_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::vector<D3DCOLOR> GlDevice::BackBuffer() {
  // The vector starts zero-filled, so if GetBackBuffer fails the caller still gets kSize * kSize
  // black pixels, and the test has already failed.
  std::vector<D3DCOLOR> pixels(size_t(kSize) * kSize);
  IDirect3DSurface9* back = nullptr;
  EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  if (!back) return pixels;
  // The pitch is kSize * 4 bytes because each row is kSize D3DCOLORs laid end to end.
  EXPECT_EQ(KvrD3D9ReadSurface(back, pixels.data(), kSize * 4), D3D_OK);
  back->Release();
  return pixels;
}

int ColorDistance(D3DCOLOR a, D3DCOLOR b) {
  int worst = 0;
  // Each 8-bit channel is compared on its own. For 0xFF102030 against 0xFF112A30 the differences
  // are 0, 10, 1 and 0, so the result is 10.
  for (int shift = 0; shift < 32; shift += 8) {
    int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    worst = std::max(worst, d < 0 ? -d : d);
  }
  return worst;
}
