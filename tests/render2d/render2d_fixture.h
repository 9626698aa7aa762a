// The renderer on the real device through the real core (offscreen, 800x600): frames read back
// as 0xAARRGGBB pixels, textures made from raw pixels, archives written for the core's file
// system, draw calls counted from the device's call trace and error entries captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <ICore.h>
#include <IEngine.h>
#include <IFileSystem.h>
#include <IRenderer.h>

#include "capture_logger.h"
#include "renderer_test_hooks.h"

class Render2D : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Presents (the next frame starts cleared to opaque black) and starts counting draw calls.
  void NewFrame();
  // The back buffer as 800 x 600 pixels 0xAARRGGBB.
  std::vector<uint32_t> ReadBack();
  static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) { return frame[size_t(y) * 800 + x]; }
  // Draw calls since NewFrame ("DrawPrimitiveUP" and "DrawIndexedPrimitiveUP" lines).
  int DrawCalls();

  // A texture of code 5 from w x h pixels 0xAARRGGBB, level 0 only.
  IRenderer::ITexture2D* MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb);
  // Writes the entries into a zip in the test's folder and returns its path.
  std::string WriteArchive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files);

  IEngine* engine = nullptr;
  IRenderer* renderer = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
  IFileSystem* files = nullptr;
  CaptureLogger log;
};

// Bytes R, G, B, A of a 0xAARRGGBB pixel.
std::vector<uint8_t> RgbaBytes(const std::vector<uint32_t>& argb);
// Channel difference at most `tolerance` in every channel.
bool Near(uint32_t a, uint32_t b, int tolerance);
std::string Hex(uint32_t value);
