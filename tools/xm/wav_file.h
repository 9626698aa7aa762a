// 16-bit stereo 44.1 kHz WAV files: written by xmrender, read back by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xmw {

bool WriteWav(const std::string& path, const std::vector<int16_t>& stereo);
// The interleaved samples of a 16-bit PCM file's data chunk; false for anything else.
bool ReadWav(const std::string& path, std::vector<int16_t>& stereo);

}  // namespace xmw
