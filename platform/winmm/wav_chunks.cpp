#include "wav_chunks.h"

#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

bool WavChunksFit(const uint8_t* data, size_t size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
  // Chunks follow each other, each padded to an even size; the last one's pad may be missing.
  for (uint64_t at = 12; size - at >= 8;) {
    const uint64_t chunk = Le32(data + at + 4);
    if (chunk > size - at - 8) return false;
    at += 8 + chunk + (chunk & 1);
    if (at >= size) break;
  }
  return true;
}
