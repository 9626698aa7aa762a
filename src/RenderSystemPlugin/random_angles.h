// The random-angle texture's texels: one byte per texel, row by row, from the module's own
// generator seeded 3 (value x 255/32767, truncated), so every renderer fills the same pattern.
#pragma once

#include <cstdint>

void FillRandomAngles(uint8_t* bits, int32_t pitch, uint32_t width, uint32_t height);
