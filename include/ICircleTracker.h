// A tracker on a circle-like path: centre + (r sin a, 0, r cos a) x axis, where the angle a is
// one value shared by every circle tracker of the process, so each Advance of any of them moves
// all of them. With the default axis (0, 1, 0) the point runs on the horizontal circle
// (-r cos a, 0, r sin a) about the centre.
#pragma once

#include <ITracker.h>

inline constexpr IID IID_ICircleTracker = {
    0xF485AB34, 0x759A, 0x450A, {0xA6, 0x50, 0xB7, 0x79, 0xBA, 0x38, 0xFC, 0x60}};

struct ICircleTracker : public ITracker {
  virtual HRESULT SetRadius(float radius) = 0;  // stores |radius|
  virtual HRESULT SetCenterAndAxis(const KVR_Scenes::Vector4* center, const KVR_Scenes::Vector4* axis) = 0;
};
