// How the 2D manager and the scene managers cut a frame's update time for the particle
// library: whole steps of 1.0, then the rest. A time of more than 1000 steps is cut to 1000
// with one warning "<owner>: update time **dt** cut to 1000 steps.", so a huge or infinite time
// cannot stall a frame; a time of 0 or less, or NaN, steps nothing.
#pragma once

#include <cmath>
#include <string>

#include "module.h"

namespace KVR_Scenes {

constexpr double kMaxUpdateSteps = 1000.0;

template <class Step>
void ForEachUpdateStep(float dt, const char* owner, Step step) {
  if (!(dt > 0.0f)) return;
  double whole = std::floor(static_cast<double>(dt));
  double rest = static_cast<double>(dt) - whole;
  if (static_cast<double>(dt) > kMaxUpdateSteps) {
    LogWarning(std::string(owner) + ": update time **" + std::to_string(dt) + "** cut to 1000 steps.");
    whole = kMaxUpdateSteps, rest = 0.0;
  }
  for (int i = 0; i < static_cast<int>(whole); ++i) step(1.0f);
  if (rest > 0.0) step(static_cast<float>(rest));
}

}  // namespace KVR_Scenes
