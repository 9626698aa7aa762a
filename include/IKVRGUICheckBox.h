// A GUI check box: a square box, ticked while checked, with a caption beside it; every mouse-up
// that reaches it toggles it (its Click handlers run first and still see the old state).
#pragma once

#include <IKVRGUIControl.h>

inline constexpr IID IID_IKVRGUICheckBox = {0x250B54D4, 0x1C8F, 0x43B1, {0x87, 0x3F, 0xDA, 0x80, 0xF4, 0x9A, 0x17, 0x4A}};

struct IKVRGUICheckBox : public virtual IKVRGUIControl {
  virtual HRESULT IsChecked() = 0;  // 0 when checked, 1 when not
  virtual HRESULT SetCaption(const char* text) = 0;
  virtual HRESULT SetCaptionColor(uint32_t rgb) = 0;  // 0xRRGGBB
  virtual HRESULT SetCaptionScale(float x, float y) = 0;
  virtual HRESULT SetCaptionRotation(float angle, const KVR_Scenes::Point* pivot) = 0;  // radians
  virtual HRESULT SetCaptionMargin(int32_t margin) = 0;
  virtual HRESULT SetCaptionAlignment(int32_t edges) = 0;  // ControlEdge flags
  virtual HRESULT SetChecked(bool checked) = 0;  // 1 and nothing changes while disabled
  // 1: the box at the left end, the caption to its right; 0: the box at the right end.
  // E_INVALIDARG for other values.
  virtual HRESULT SetBoxSide(int32_t side) = 0;
};
