// Standard-runtime generator: see ms_rand.h.
#include "ms_rand.h"

namespace {
// Starts at 1, so a thread that never seeds still gets a fixed sequence.
thread_local uint32_t t_state = 1;
}

void kvr_srand(uint32_t seed) { t_state = seed; }

int kvr_rand() {
    t_state = t_state * 214013u + 2531011u;
    // Masking to 15 bits keeps every result in 0 to 32767.
    return static_cast<int>((t_state >> 16) & 0x7FFF);
}
