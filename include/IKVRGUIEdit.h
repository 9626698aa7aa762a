// A GUI edit field: one line of Windows-1251 text typed from the keyboard (at most 256
// characters), with a block caret, selection with Shift and the mouse, and horizontal scrolling
// that keeps the caret in view. It has no operation that hands the text back.
#pragma once

#include <IKVRGUIControl.h>

inline constexpr IID IID_IKVRGUIEdit = {0x53BE0F3A, 0x9FC4, 0x4A69, {0x8D, 0x14, 0x80, 0x96, 0xAC, 0x69, 0xC1, 0x20}};

struct IKVRGUIEdit : public virtual IKVRGUIControl {
  // A copy of the text; the caret and the selection stay where they are, within the new text.
  virtual HRESULT SetText(const char* text) = 0;
  virtual HRESULT SetTextColor(uint32_t rgb) = 0;  // 0xRRGGBB; alpha stays
  virtual HRESULT SetTextScale(float x, float y) = 0;
  virtual HRESULT SetTextRotation(float angle, const KVR_Scenes::Point* pivot) = 0;  // radians
  // The text starts this far from the field's left and top edges (its scrolling starts over).
  virtual HRESULT SetTextMargin(int32_t margin) = 0;
};
