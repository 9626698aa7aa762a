// Where the build put the data set, and small readers shared by the generator tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools_test {

std::string DataPath(const std::string& name);      // build/data/NAME
std::string FlatDataPath(const std::string& name);  // build/data_flat/NAME
std::string BinPath(const std::string& name);       // build/bin/NAME

// The whole file, or an empty vector when it cannot be read.
std::vector<uint8_t> ReadFile(const std::string& path);

uint32_t LE32(const uint8_t* p);
uint16_t LE16(const uint8_t* p);

}  // namespace tools_test
