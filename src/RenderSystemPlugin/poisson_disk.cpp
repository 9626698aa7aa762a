/*
 * Builds the soft-shadow filter taps in three passes: an evenly spaced ring, then darts thrown
 * with an exclusion radius that shrinks until overall samples exist, then a pass that measures the
 * closest pair. The constructor runs Generate and then NormalizeWeights, logging the statistics
 * between Begin and End, so the samples are final once construction returns.
 */
#include "poisson_disk.h"

#include <cmath>
#include <limits>

#include <kvr_rand.h>

#include "renderer_log.h"

using renderer_log::Format;
using renderer_log::Line;
using renderer_log::Write;

namespace {

const float kPi = 3.14159265358979f;
// Density of hexagonal circle packing, about 0.9069; it sets the starting radius.
const float kPacking = kPi / std::sqrt(12.0f);

float Distance(float ax, float ay, float bx, float by) { return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by)); }

}  // namespace

PoissonDisk::PoissonDisk(ILogger* logger, uint32_t estimate, uint32_t overall) : logger_(logger) {
  samples_.reserve(overall);
  renderer_log::Begin(logger_, "Poisson disk information:", LOG_DETAIL, true);
  Write(logger_, Line::Info, Format("estimate samples: %lu", static_cast<unsigned long>(estimate)), true);
  Write(logger_, Line::Info, Format("overall samples: %lu", static_cast<unsigned long>(overall)), true);
  PoissonDiskStats stats = Generate(overall, estimate);
  NormalizeWeights();
  Write(logger_, Line::Info, Format("attemps: %lu", static_cast<unsigned long>(stats.attempts)), true);
  Write(logger_, Line::Info, Format("steps: %lu", static_cast<unsigned long>(stats.steps)), true);
  Write(logger_, Line::Info, Format("relative radius: %f", static_cast<double>(stats.relative_radius)), true);
  renderer_log::End(logger_);
}

PoissonDiskStats PoissonDisk::Generate(uint32_t overall, uint32_t estimate) {
  KvrRandom random(20);
  PoissonDiskStats stats;
  // The two kPi factors cancel, so r0 = sqrt(kPacking / overall); for overall 32 that is
  // sqrt(0.9069 / 32) ≈ 0.168.
  const float r0 = std::sqrt(static_cast<float>(kPacking * kPi / static_cast<float>(overall) * (1.0f / kPi)));
  // A single estimate tap sits on the outer ring radius (the ring step divides by estimate - 1).
  for (uint32_t i = 0; i < estimate; ++i) {
    // For estimate 8 and overall 32, the ring radius falls evenly from 1 - r0 ≈ 0.832 at the first
    // tap to 0.632 at the last.
    const float step = estimate > 1 ? 0.2f * static_cast<float>(i) / static_cast<float>(estimate - 1) : 0.0f;
    const float rho = (1.0f - r0) - step;
    const float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(estimate);
    samples_.push_back({rho * std::cos(angle), rho * std::sin(angle), std::exp(-2.25f * rho * rho)});
  }
  // With no darts to throw, every stat stays zero, relative_radius included.
  if (overall <= estimate) return stats;

  uint32_t remaining = overall - estimate;
  float r = r0;
  stats.steps = 1;
  while (remaining > 0) {
    const float range = 1.0f - r0 - 2.0f * r;
    // tries rises on every rejected dart and on every accepted one except the last, so 10000 tries
    // at one radius without finishing shrink r by 1% and count another step.
    for (uint32_t tries = 0; tries < 10000 && remaining > 0;) {
      const float u = static_cast<float>(random.Next()) * range;
      const float angle = 2.0f * static_cast<float>(random.Next()) * kPi / 32767.0f;
      // rho = r + range * Next() / 32767, which keeps a dart at least r from the centre; the
      // distance test then needs 2r to every sample, ring taps included.
      const float rho = u / 32767.0f + r;
      const float x = rho * std::cos(angle), y = rho * std::sin(angle);
      bool accepted = true;
      for (const PoissonSample& sample : samples_) {
        if (Distance(x, y, sample.x, sample.y) < 2.0f * r) {
          accepted = false;
          break;
        }
      }
      if (accepted) {
        samples_.push_back({x, y, std::exp(-2.25f * rho * rho)});
        if (--remaining == 0) break;
      }
      ++stats.attempts;
      ++tries;
    }
    if (remaining > 0) {
      r *= 0.99f;
      ++stats.steps;
    }
  }

  // m ends as half the distance of the closest pair, capped at 1, and relative_radius gives that
  // half distance in units of r0.
  float m = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < samples_.size(); ++i) {
    m = std::min(m, 1.0f);
    for (size_t j = 0; j < i; ++j) {
      m = std::min(m, 0.5f * Distance(samples_[i].x, samples_[i].y, samples_[j].x, samples_[j].y));
    }
  }
  stats.relative_radius = m / r0;
  return stats;
}

float PoissonDisk::SumWeights() const {
  float sum = 0;
  for (const PoissonSample& sample : samples_) sum += sample.weight;
  return sum;
}

void PoissonDisk::NormalizeWeights() {
  // Each weight is divided by the sum, so the weights add up to 1; an empty list leaves nothing to
  // scale.
  const float scale = 1.0f / SumWeights();
  for (PoissonSample& sample : samples_) sample.weight *= scale;
}
