// The input that every open of the memory file callbacks (xm_memory_file.cpp) reads.
#pragma once

#include <cstddef>
#include <cstdint>

void XmFuzzSetInput(const uint8_t* data, size_t size);
