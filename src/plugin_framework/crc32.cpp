/*
 * Hashes names with the table-driven CRC-32. The table is built at compile time, so CalcCRC32
 * needs no setup and InitCRC32Table has nothing to do.
 */
#include "crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> BuildTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = BuildTable();

}  // namespace

void InitCRC32Table() {}

uint32_t CalcCRC32(const char* text) {
  uint32_t h = 0xFFFFFFFFu;
  // A null text hashes like an empty one: 0xFFFFFFFF xor 0xFFFFFFFF gives 0.
  if (text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
      h = (h >> 8) ^ kTable[(h ^ *p) & 0xFFu];
  }
  return h ^ 0xFFFFFFFFu;
}
