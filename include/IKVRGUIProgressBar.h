// A GUI progress bar: a horizontal bar that fills from the left in proportion to a value from 0
// to 100 (skin colours, or a background part and a fill part). It takes no input of its own.
#pragma once

#include <IKVRGUIControl.h>

inline constexpr IID IID_IKVRGUIProgressBar = {
    0xA808764A, 0xC0C3, 0x468F, {0x8D, 0x22, 0x37, 0xA9, 0x7B, 0x5E, 0x02, 0xA9}};

struct IKVRGUIProgressBar : public virtual IKVRGUIControl {
  virtual HRESULT GetValue(int32_t* out) = 0;
  virtual HRESULT SetValue(int32_t value) = 0;  // clamped to 0..100
};
