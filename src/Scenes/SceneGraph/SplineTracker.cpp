#include "SplineTracker.h"

#include <cmath>

namespace KVR_Scenes {

float SplineTracker::s_parameter = 0.0f;

HRESULT SplineTracker::Advance(float dt) {
  if (points_.empty()) return S_OK;
  const float s = s_parameter + dt * speed_;
  // A step to infinity or NaN would stop every spline tracker of the process for good.
  if (!std::isfinite(s)) return S_OK;
  const double n = static_cast<double>(points_.size());
  const double whole = std::floor(static_cast<double>(s));
  const float t = static_cast<float>(static_cast<double>(s) - whole);
  // The modulo runs in double: floor(s) of a large s does not fit an integer.
  double wrapped = std::fmod(whole, n);
  if (wrapped < 0.0) wrapped += n;
  if (s > n) {
    s_parameter = static_cast<float>(wrapped);
  } else if (s < 0.0f) {
    s_parameter = static_cast<float>(wrapped + static_cast<double>(t));
    // A fraction just below 1 may round the sum up to n.
    if (static_cast<double>(s_parameter) >= n) s_parameter = static_cast<float>(wrapped);
  } else {
    s_parameter = s;
  }
  segment_ = static_cast<int32_t>(s_parameter);
  const size_t count = points_.size();
  const size_t i = static_cast<size_t>(segment_) % count;
  const Vector4& p0 = points_[(i + count - 1) % count];
  const Vector4& p1 = points_[i];
  const Vector4& p2 = points_[(i + 1) % count];
  const Vector4& p3 = points_[(i + 2) % count];
  const float k = tension_, t2 = t * t, t3 = t2 * t;
  const float w0 = -k * t + 2.0f * k * t2 - k * t3;
  const float w1 = 1.0f + (k - 3.0f) * t2 + (2.0f - k) * t3;
  const float w2 = k * t + (3.0f - 2.0f * k) * t2 + (k - 2.0f) * t3;
  const float w3 = -k * t2 + k * t3;
  for (int c = 0; c < 4; ++c)
    position_.At(c) = w0 * p0.At(c) + w1 * p1.At(c) + w2 * p2.At(c) + w3 * p3.At(c);
  return S_OK;
}

HRESULT SplineTracker::AddPoint(const Vector4* point) {
  if (point == nullptr) return E_FAIL;
  points_.push_back(*point);
  return S_OK;
}

HRESULT SplineTracker::RemovePoint(uint32_t index) {
  if (index >= points_.size()) return E_FAIL;
  points_.erase(points_.begin() + index);
  return S_OK;
}

HRESULT SplineTracker::Clear() {
  points_.clear();
  segment_ = -1;
  return S_OK;
}

HRESULT SplineTracker::SetTension(float tension) {
  tension_ = tension;
  return S_OK;
}

HRESULT SplineTracker::GetSegment(int32_t* out) {
  if (out == nullptr) return E_FAIL;
  *out = segment_;
  return S_OK;
}

}  // namespace KVR_Scenes
