// The taps of the soft-shadow filter: a ring of estimate taps near the rim and darts thrown
// into the unit disk with a minimum distance, weighted by a Gaussian falloff, normalised to a
// sum of 1. Deterministic (its own generator seeded 20); built, uploaded into the shared
// "sm_poisson_disk" array by the renderer and discarded.
#pragma once

#include <cstdint>
#include <vector>

#include <ILogger.h>

struct PoissonSample {
  float x, y;
  float weight;
};

struct PoissonDiskStats {
  uint32_t attempts = 0;
  uint32_t steps = 0;
  float relative_radius = 0;
};

class PoissonDisk {
 public:
  // estimate must be 0 or 2..overall; overall at most 32 (the effect array's size).
  PoissonDisk(ILogger* logger, uint32_t estimate, uint32_t overall);
  const std::vector<PoissonSample>& Samples() const { return samples_; }

 private:
  PoissonDiskStats Generate(uint32_t overall, uint32_t estimate);
  void NormalizeWeights();
  float SumWeights() const;

  std::vector<PoissonSample> samples_;
  ILogger* logger_;
};
