// The test corpus: one tiny module per effect, per volume-column command and per loader edge
// case, written by xmgen --corpus and built in memory by the tests.
#pragma once

#include <string>
#include <vector>

#include "xm_writer.h"

namespace xmw {

struct CorpusFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A one-pattern module with `channels` channels of `rows` rows: instrument 1 is a looping square
// (volume 64, centre panning), instrument 2 the same with a volume envelope that sustains and
// fades out after a key-off.
Module Basic(int channels = 1, int rows = 16);
std::vector<CorpusFile> Corpus();
// A module of 32 channels that retriggers a note on every channel every row.
Module Stress();

}  // namespace xmw
