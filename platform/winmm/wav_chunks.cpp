#include "wav_chunks.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

bool WavChunksFit(const std::string& path, int64_t bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  unsigned char header[12];
  bool ok = bytes >= 12 && std::fread(header, 1, 12, file) == 12 && std::memcmp(header, "RIFF", 4) == 0 &&
            std::memcmp(header + 8, "WAVE", 4) == 0;
  // Chunks follow each other, each padded to an even size; the last one's pad may be missing.
  for (int64_t at = 12; ok && bytes - at >= 8;) {
    unsigned char chunk[8];
    ok = std::fseek(file, static_cast<long>(at), SEEK_SET) == 0 && std::fread(chunk, 1, 8, file) == 8;
    const int64_t size = Le32(chunk + 4);
    ok = ok && size <= bytes - at - 8;
    at += 8 + size + (size & 1);
  }
  std::fclose(file);
  return ok;
}
