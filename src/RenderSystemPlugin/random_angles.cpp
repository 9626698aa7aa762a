#include "random_angles.h"

#include <cstddef>

#include <kvr_rand.h>

void FillRandomAngles(uint8_t* bits, int32_t pitch, uint32_t width, uint32_t height) {
  // The module's own generator: the process-wide rand() of the other plugins stays untouched.
  KvrRandom random(3);
  const float scale = 255.0f / 32767.0f;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
    for (uint32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(static_cast<float>(random.Next()) * scale);
  }
}
