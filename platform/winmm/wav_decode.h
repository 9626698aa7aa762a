// The WAV files of sndPlaySoundA, decoded from memory. They are untrusted: SDL parses them, after
// a walk over their chunks (WavChunksFit), and sounds with more than two channels, odd rates or
// overlong durations are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest WAV file sndPlaySoundA reads.
constexpr long kMaxWavFileBytes = 64L << 20;

// The sound as interleaved 16-bit stereo at the device rate; empty when it is unacceptable.
std::vector<int16_t> DecodeWav(const uint8_t* data, size_t size);
