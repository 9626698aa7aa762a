// The shadow filter's taps and the random-angle texels: deterministic, within the unit disk,
// with the ring of estimate taps first and weights summing to 1.
#include <gtest/gtest.h>

#include <cmath>

#include "capture_logger.h"
#include "poisson_disk.h"
#include "random_angles.h"

namespace {

// Returns the tap's distance from the origin, which must not exceed 1.
float Radius(const PoissonSample& s) { return std::sqrt(s.x * s.x + s.y * s.y); }

TEST(PoissonDisk, DefaultsGiveTheRingFirstThenSpacedDartsWithUnitWeight) {
  CaptureLogger logger;
  // The disk is built with 4 estimate taps out of 32 overall.
  PoissonDisk disk(&logger, 4, 32);
  const auto& samples = disk.Samples();
  ASSERT_EQ(samples.size(), 32u);
  // The ring radii step down by about 0.0666667 each, starting at 0.8316533.
  const float ring[4] = {0.8316533f, 0.7649866f, 0.6983200f, 0.6316533f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(Radius(samples[i]), ring[i], 1e-5f) << i;
  EXPECT_NEAR(samples[1].x, 0.0f, 1e-5f);  // the second tap at 90 degrees
  float sum = 0;
  for (const PoissonSample& s : samples) {
    EXPECT_LE(Radius(s), 1.0f);
    EXPECT_GT(s.weight, 0.0f);
    sum += s.weight;
  }
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  // Raw ring weights exp(-2.25 rho^2) keep their ratios after normalising.
  EXPECT_NEAR(samples[0].weight / samples[3].weight, 0.2109348f / 0.4074984f, 1e-4f);

  EXPECT_EQ(logger.lines[0], "begin 0 Poisson disk information:");
  EXPECT_EQ(logger.lines[1], "info estimate samples: 4");
  EXPECT_EQ(logger.lines[2], "info overall samples: 32");
  // rfind with position 0 checks only the prefix, because the counts after it are not fixed by
  // this test.
  EXPECT_EQ(logger.lines[3].rfind("info attemps: ", 0), 0u);
  EXPECT_EQ(logger.lines[4].rfind("info steps: ", 0), 0u);
  EXPECT_EQ(logger.lines[5].rfind("info relative radius: ", 0), 0u);
  EXPECT_EQ(logger.lines.back(), "end");

  CaptureLogger again;
  // A second disk with a fresh logger must match the first exactly, so no input other than the two
  // counts affects the result.
  PoissonDisk second(&again, 4, 32);
  ASSERT_EQ(second.Samples().size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(second.Samples()[i].x, samples[i].x);
    EXPECT_EQ(second.Samples()[i].weight, samples[i].weight);
  }
  EXPECT_EQ(again.lines, logger.lines);
}

TEST(PoissonDisk, RingOnlyThrowsNoDarts) {
  CaptureLogger logger;
  // When the overall count equals the estimate count, only the ring is built and every dart
  // counter logs zero.
  PoissonDisk disk(&logger, 4, 4);
  EXPECT_EQ(disk.Samples().size(), 4u);
  EXPECT_EQ(logger.lines[3], "info attemps: 0");
  EXPECT_EQ(logger.lines[4], "info steps: 0");
  EXPECT_EQ(logger.lines[5], "info relative radius: 0.000000");
}

// A null logger is accepted, and with no estimate taps all 8 samples come from darts.
TEST(PoissonDisk, WorksWithoutLogger) { EXPECT_EQ(PoissonDisk(nullptr, 0, 8).Samples().size(), 8u); }

TEST(RandomAngles, FirstTexelsFollowTheSeededSequenceAndRowsUseThePitch) {
  uint8_t bits[4 * 8] = {};
  // The call fills a 4x4 block of texels in rows 8 bytes apart.
  FillRandomAngles(bits, 8, 4, 4);
  // These first bytes are fixed by the seeded sequence, so any change to the generator or its seed
  // changes them.
  EXPECT_EQ(bits[0], 0);
  EXPECT_EQ(bits[1], 56);
  EXPECT_EQ(bits[2], 72);
  EXPECT_EQ(bits[3], 70);
  for (int row = 0; row < 4; ++row)
    for (int x = 4; x < 8; ++x) EXPECT_EQ(bits[row * 8 + x], 0) << "padding written";
  uint8_t again[4 * 8] = {};
  FillRandomAngles(again, 8, 4, 4);
  // Refilling a fresh buffer gives identical bytes, so the output does not depend on earlier
  // calls.
  EXPECT_EQ(0, memcmp(bits, again, sizeof bits));
}

}  // namespace
