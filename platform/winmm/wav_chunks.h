// A walk over the RIFF chunks of a WAV file before SDL parses it: SDL allocates each chunk by the
// size its header declares, so a file of a few bytes could claim gigabytes.
#pragma once

#include <cstdint>
#include <string>

// True when the file of `bytes` bytes is a RIFF WAVE file whose every chunk fits in it.
bool WavChunksFit(const std::string& path, int64_t bytes);
