// A GUI scroll bar: a step button at each end and a draggable track between them, holding a value
// within an integer range. The bar announces nothing itself: follow its value through the Click
// and Move handler lists of its buttons and track.
#pragma once

#include <IKVRGUIButton.h>

inline constexpr IID IID_IKVRGUIScrollBar = {
    0xE6B168D1, 0x4253, 0x43CC, {0xAA, 0xE1, 0x8D, 0xFC, 0x1D, 0x8B, 0xD2, 0x4F}};

// The bar's orientation, fixed when it is created.
enum ScrollBarOrientation : int32_t {
  SCROLL_BAR_HORIZONTAL = 0,
  SCROLL_BAR_VERTICAL = 1,
};

struct IKVRGUIScrollBar : public virtual IKVRGUIControl {
  virtual HRESULT GetValue(int32_t* out) = 0;  // truncated toward zero
  // The larger of the two is the maximum; the value and the track stay where they are.
  virtual HRESULT SetRange(int32_t a, int32_t b) = 0;
  virtual HRESULT SetStep(int32_t step) = 0;  // at most the maximum
  // The child controls, with a reference for the caller; E_FAIL when missing.
  virtual HRESULT GetUpButton(IKVRGUIButton** out) = 0;
  virtual HRESULT GetDownButton(IKVRGUIButton** out) = 0;
  virtual HRESULT GetTrack(IKVRGUIButton** out) = 0;
};
