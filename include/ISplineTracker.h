// A tracker along a closed cardinal spline through its control points (tension 0.5 gives the
// Catmull-Rom curve). The curve parameter, in control points passed, is one value shared by
// every spline tracker of the process; each Advance of any of them moves it.
#pragma once

#include <cstdint>

#include <ITracker.h>

inline constexpr IID IID_ISplineTracker = {
    0xBE740DE0, 0x4BCE, 0x4DF1, {0x87, 0x9E, 0x24, 0x7D, 0x34, 0x09, 0x5C, 0x0C}};

struct ISplineTracker : public ITracker {
  virtual HRESULT AddPoint(const KVR_Scenes::Vector4* point) = 0;
  virtual HRESULT RemovePoint(uint32_t index) = 0;  // E_FAIL past the last point
  virtual HRESULT Clear() = 0;                      // the segment becomes -1
  virtual HRESULT SetTension(float tension) = 0;
  // The control point that starts the current segment; -1 before the first Advance over points.
  virtual HRESULT GetSegment(int32_t* out) = 0;
};
