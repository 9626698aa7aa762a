// Name hashing is the standard CRC-32 of the name's bytes, as zlib computes it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "crc32.h"

TEST(CalcCRC32, EqualsZlibCrc32) {
  std::string allBytes;
  for (int byte = 1; byte < 256; ++byte) allBytes += static_cast<char>(byte);
  const std::string names[] = {
      "",
      "Fps Timer",
      "Render status",
      "input_OnKeyDown",
      "fps timer",                 // case matters
      "\xD4\xF3\xD4\xEB",          // cp1251 bytes >= 0x80 are hashed unsigned
      "\x80\xFF\xC0 \x7F",
      allBytes,
      std::string(1000, 'x'),
  };
  for (const std::string& name : names) {
    const auto expected = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
    EXPECT_EQ(CalcCRC32(name.c_str()), expected) << "name of " << name.size() << " bytes";
  }
  EXPECT_EQ(CalcCRC32(""), 0u);
  EXPECT_EQ(CalcCRC32("Fps Timer"), 0x50CE3630u);
  InitCRC32Table();  // building the table again changes nothing
  EXPECT_EQ(CalcCRC32("Fps Timer"), 0x50CE3630u);
}
