/*
 * Builds paths into the build's data, flat-colour data and binary folders, and reads whole files
 * and little-endian integers for the generator tests. The folders come from the KVR_*_DIR macros.
 */
#include "test_files.h"

#include <fstream>
#include <iterator>

namespace tools_test {

std::string DataPath(const std::string& name) { return std::string(KVR_DATA_DIR) + "/" + name; }
std::string FlatDataPath(const std::string& name) { return std::string(KVR_FLAT_DATA_DIR) + "/" + name; }
std::string BinPath(const std::string& name) { return std::string(KVR_BIN_DIR) + "/" + name; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, which the tests then fail on.
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// p[3] is widened before the shift by 24, since an int shift would overflow for bytes of 128 and
// up.
uint32_t LE32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace tools_test
