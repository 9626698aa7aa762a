// 16-bit stereo 44.1 kHz WAV files: written by xmrender, read back by the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "whole_file.h"

namespace xmw {

// Writes a file block by block, whole or not at all: the header gets its sizes at Close, which
// puts the file in place; a writer dropped before Close, or whose writes failed, leaves none.
class WavWriter {
 public:
  bool Open(const std::string& path);
  bool Append(const int16_t* stereo, size_t frames);
  bool Close();

 private:
  std::vector<char> buffer_;  // the file's buffer: declared first, so it outlives the file
  std::unique_ptr<kvr_tools::WholeFile> file_;
  uint32_t dataBytes_ = 0;
  bool ok_ = true;
};
// The interleaved samples of a 16-bit PCM file's data chunk; false for anything else.
bool ReadWav(const std::string& path, std::vector<int16_t>& stereo);

}  // namespace xmw
