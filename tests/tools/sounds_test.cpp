// The four sound effects: PCM WAV files that SDL's loader takes (mono, 16-bit, 22050 Hz), short,
// audible and never clipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_files.h"

namespace {

using tools_test::LE16;
using tools_test::LE32;

TEST(SoundEffects, ShortAudibleMonoPcm) {
  for (const char* name : {"psix.wav", "uu.wav", "bil.wav", "collide.wav"}) {
    SCOPED_TRACE(name);
    // The files sit under sound/ in the binary folder, not in the data folder.
    const std::vector<uint8_t> b = tools_test::ReadFile(tools_test::BinPath(std::string("sound/") + name));
    ASSERT_GE(b.size(), 44u);
    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    ASSERT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    // The RIFF size counts everything after its own 8-byte tag and size field.
    EXPECT_EQ(LE32(&b[4]), b.size() - 8);
    // Walk the chunks: fmt first, then data.
    size_t at = 12;
    const uint8_t* fmt = nullptr;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    while (at + 8 <= b.size()) {
      const std::string id(b.begin() + at, b.begin() + at + 4);
      const uint32_t size = LE32(&b[at + 4]);
      // Every chunk must fit inside the file before its payload is used.
      ASSERT_LE(at + 8 + size, b.size()) << id;
      if (id == "fmt ") fmt = &b[at + 8];
      if (id == "data") {
        data = &b[at + 8];
        dataSize = size;
      }
      // A chunk of odd size is followed by one pad byte.
      at += 8 + size + (size & 1);
    }
    ASSERT_TRUE(fmt && data);
    // In the fmt payload the format tag is at 0, channels at 2, rate at 4 and bits per sample at
    // 14.
    EXPECT_EQ(LE16(fmt), 1) << "PCM";
    EXPECT_EQ(LE16(fmt + 2), 1) << "channels";
    EXPECT_EQ(LE32(fmt + 4), 22050u) << "rate";
    EXPECT_EQ(LE16(fmt + 14), 16) << "bits";
    // Mono 16-bit means 2 bytes per sample, so 22050 data bytes are 0.5 seconds.
    const double seconds = dataSize / 2 / 22050.0;
    EXPECT_GE(seconds, 0.1);
    EXPECT_LE(seconds, 1.0);
    int peak = 0;
    for (uint32_t i = 0; i + 1 < dataSize; i += 2) peak = std::max(peak, std::abs(int16_t(LE16(data + i))));
    EXPECT_GT(peak, 16000);
    // A peak below 32767 means no sample reaches full scale.
    EXPECT_LT(peak, 32767);
  }
}

}  // namespace
