// A GL device on a hidden 64x64 SDL window for the D3DX tests that draw, and back-buffer reads.
#pragma once

#include <d3dx9.h>
#include <gtest/gtest.h>
#include <kvr_d3d9_host.h>

#include <vector>

struct SDL_Window;

class GlDevice : public ::testing::Test {
 protected:
  static constexpr UINT kSize = 64;
  void SetUp() override;
  void TearDown() override;
  std::vector<D3DCOLOR> BackBuffer();  // kSize x kSize, rows top first

  SDL_Window* window_ = nullptr;
  HWND hwnd_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
};

// Largest per-channel difference of two colours.
int ColorDistance(D3DCOLOR a, D3DCOLOR b);
