// SplineTracker: a point on the closed cardinal spline through the control points. The curve
// parameter (control points passed) is one value for every spline tracker of the process
// (s_parameter); the segment is its whole part, with indices taken modulo the point count.
#pragma once

#include <vector>

#include <ISplineTracker.h>

#include "Tracker.h"

namespace KVR_Scenes {

class SplineTracker : public Tracker<ISplineTracker, OBJECT_TYPE_SPLINE_TRACKER, IID_ISplineTracker> {
 public:
  explicit SplineTracker(const char* name) : Tracker(name) {}

  // Without control points nothing moves. A parameter past the last point wraps to the start of
  // its segment (this step's fraction is dropped); one below 0 wraps upwards with its fraction,
  // so a negative speed runs the curve backwards smoothly.
  HRESULT Advance(float dt) override;
  HRESULT AddPoint(const Vector4* point) override;
  HRESULT RemovePoint(uint32_t index) override;
  HRESULT Clear() override;
  HRESULT SetTension(float tension) override;
  HRESULT GetSegment(int32_t* out) override;

  // The shared parameter returns to 0 when the plugin starts.
  static void ResetSharedParameter() { s_parameter = 0.0f; }

 private:
  static float s_parameter;

  std::vector<Vector4> points_;
  int32_t segment_ = -1;
  float tension_ = 0.5f;
};

}  // namespace KVR_Scenes
