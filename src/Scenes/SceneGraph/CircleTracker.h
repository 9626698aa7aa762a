// CircleTracker: a point on centre + (r sin a, 0, r cos a) x axis. The angle a is one value for
// every circle tracker of the process (s_angle), wrapped into 0 .. 2pi only upwards.
#pragma once

#include <ICircleTracker.h>

#include "Tracker.h"

namespace KVR_Scenes {

class CircleTracker : public Tracker<ICircleTracker, OBJECT_TYPE_CIRCLE_TRACKER, IID_ICircleTracker> {
 public:
  explicit CircleTracker(const char* name) : Tracker(name) {}

  HRESULT Advance(float dt) override;
  HRESULT SetRadius(float radius) override;
  HRESULT SetCenterAndAxis(const Vector4* center, const Vector4* axis) override;

  // The shared angle returns to 0 when the plugin starts.
  static void ResetSharedAngle() { s_angle = 0.0f; }

 private:
  static float s_angle;

  float radius_ = 1.0f;
  Vector4 center_{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 axis_{0.0f, 1.0f, 0.0f, 1.0f};
};

}  // namespace KVR_Scenes
