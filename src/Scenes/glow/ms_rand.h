// The standard-runtime generator of the module the library is compiled into: one state a
// thread, starting at 1; state = state * 214013 + 2531011, result bits 16-30. Used instead of
// the C library's rand(), whose sequence differs and would change the particles' motion.
#pragma once

#include <cstdint>

void kvr_srand(uint32_t seed);
int kvr_rand();
