/*
 * Moves a point around a circle. Each Advance steps the angle that all circle trackers share by dt
 * times speed. The position is then the centre plus the cross product of the turning arm with the
 * axis.
 */
#include "CircleTracker.h"

#include <cmath>

namespace KVR_Scenes {

namespace {
constexpr float kFullTurn = 6.2831855f;
}

float CircleTracker::s_angle = 0.0f;

HRESULT CircleTracker::Advance(float dt) {
  const float angle = s_angle + dt * speed_;
  // A step to infinity or NaN would stop every circle tracker of the process for good.
  if (!std::isfinite(angle)) return S_OK;
  // Only angles past 2pi wrap: 6.0 + 0.5 = 6.5 becomes about 0.217. Negative angles keep growing
  // without bound.
  s_angle = angle >= kFullTurn ? std::fmod(angle, kFullTurn) : angle;
  const double a = static_cast<double>(s_angle);
  const Vector4 arm(radius_ * static_cast<float>(std::sin(a)), 0.0f, radius_ * static_cast<float>(std::cos(a)), 1.0f);
  Vector4 offset;
  arm.Cross(offset, axis_);
  Vector4::Sum(position_, center_, offset);
  return S_OK;
}

HRESULT CircleTracker::SetRadius(float radius) {
  radius_ = std::fabs(radius);
  return S_OK;
}

HRESULT CircleTracker::SetCenterAndAxis(const Vector4* center, const Vector4* axis) {
  if (center == nullptr || axis == nullptr) return E_FAIL;
  center_ = *center;
  axis_ = *axis;
  return S_OK;
}

}  // namespace KVR_Scenes
