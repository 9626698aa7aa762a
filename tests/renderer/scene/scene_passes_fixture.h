// Scenes on the real device through the real core (offscreen, 800x600) for the passes after the
// lit meshes: a blue clear colour, a perspective camera at the origin looking down -z, and the
// CPU side of what those passes must draw (projection of view-space points to pixels, the blend
// equations on bytes).
#pragma once

#include <cmath>

#include "render2d_fixture.h"

class ScenePasses : public Render2D {
 protected:
  static constexpr float kFovY = 1.5707963f, kAspect = 800.0f / 600.0f, kNear = 1.0f, kFar = 100.0f;
  static constexpr uint32_t kBlue = 0xFF0000FF;

  void SetUp() override {
    Render2D::SetUp();
    ASSERT_EQ(renderer->SetClearColor(0, 0, 1), S_OK);
    ASSERT_EQ(renderer->CreateScene(&scene), S_OK);
    ASSERT_EQ(scene->SetPerspectiveFov(kFovY, kAspect, kNear, kFar), S_OK);
    NewFrame();
  }
  void TearDown() override {
    if (scene) scene->Release();
    Render2D::TearDown();
  }

  // Pixel of a view-space point (the view is the identity) by the right-handed perspective
  // projection; pixel edges at integers, so a pixel (i, j) is inside when i + 0.5 lies between
  // the projected edges.
  static void ToPixel(float x, float y, float z, float& px, float& py) {
    const float ys = 1.0f / std::tan(kFovY / 2), xs = ys / kAspect, w = -z;
    px = (x * xs / w + 1) * 400.0f;
    py = (1 - y * ys / w) * 300.0f;
  }
  // Direct3D's SRCALPHA / INVSRCALPHA or ONE on one channel of bytes.
  static int Blend(int src, int alpha, int dst) { return int(std::lround(src * alpha / 255.0 + dst * (255 - alpha) / 255.0)); }
  static int Add(int src, int alpha, int dst) { return std::min(255, int(std::lround(src * alpha / 255.0 + dst))); }
  static uint32_t Argb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

  IRenderer::IScene* scene = nullptr;
};
