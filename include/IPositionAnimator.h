// Moves a node to its tracker's point (a camera also re-aims at its stored target).
#pragma once

#include <IAnimator.h>

inline constexpr IID IID_IPositionAnimator = {
    0x7440BBA3, 0xD0B0, 0x4D7D, {0xA1, 0x67, 0xE8, 0x76, 0xBD, 0xF1, 0x8E, 0x39}};

struct IPositionAnimator : public IAnimator {
  // The tracker by QueryInterface for ITracker (none held when that fails); E_FAIL for null.
  virtual HRESULT SetTracker(IUnknown* tracker) = 0;
};
