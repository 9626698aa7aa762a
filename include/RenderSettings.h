// The render settings record the game hands to the engine and the engine to the renderer.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct RenderSettings {
  uint32_t width;
  uint32_t height;
  uint32_t bitsPerPixel;  // 16 or 32
  uint8_t reserved;       // 0 from the game
  uint8_t fullScreen;     // 1 full screen, 0 window
  uint32_t multisampleCount;
};
#pragma pack(pop)
static_assert(sizeof(RenderSettings) == 18, "RenderSettings is a packed 18-byte record");
