// Aims a camera node at its tracker's point. It keeps the camera interface of the node it last
// animated; a node that is no camera fails each call with a logged error.
#pragma once

#include <IAnimator.h>

inline constexpr IID IID_ILookAnimator = {
    0x4B0C0EED, 0xFBC7, 0x4D16, {0x9D, 0x31, 0x4F, 0x8B, 0x03, 0xB0, 0x7A, 0x38}};

struct ILookAnimator : public IAnimator {
  // The tracker by QueryInterface for ITracker (none held when that fails); E_FAIL for null.
  virtual HRESULT SetTracker(IUnknown* tracker) = 0;
};
