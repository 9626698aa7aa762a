// A walk over the RIFF chunks of a WAV file before SDL parses it: SDL allocates each chunk by the
// size its header declares, so a file of a few bytes could claim gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the `size` bytes are a RIFF WAVE file whose every chunk fits in them.
bool WavChunksFit(const uint8_t* data, size_t size);
