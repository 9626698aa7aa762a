// The SDL peer of the GL benchmarks: a hidden window on SDL's OpenGL renderer with batching on, and
// square RGBA textures, all destroyed with it. On Mesa's software GL it runs with the Direct3D 9
// layer's heap settings and its window's driver settings (no rasterizer threads), as the layer's
// side does, so that neither side has a heap or a driver setup of its own.
#pragma once

#include <SDL.h>
#include <kvr_d3d9_host.h>
#include <kvr_win32_host.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct SdlPeer {
  // scaleQuality is SDL's texture filtering hint, read when a texture is created.
  SdlPeer(int width, int height, const char* scaleQuality) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, scaleQuality);
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return;
    }
    KvrPrepareDeviceWindow();
    window = SDL_CreateWindow("sdl bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
      error = SDL_GetError();
      return;
    }
    // The renderer's context is current on this thread.
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<const unsigned char* (*)(unsigned)>(SDL_GL_GetProcAddress("glGetString"));
    if (getString) KvrD3D9SettleHeapForSoftwareGl(reinterpret_cast<const char*>(getString(kGlRenderer)));
  }
  ~SdlPeer() {
    for (SDL_Texture* texture : textures) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  bool Ok() const { return renderer != nullptr; }
  SDL_Texture* AddTexture(const std::vector<uint8_t>& rgba, int side) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, side, side);
    SDL_UpdateTexture(texture, nullptr, rgba.data(), side * 4);
    textures.push_back(texture);
    return texture;
  }

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::vector<SDL_Texture*> textures;
  std::string error;
};
