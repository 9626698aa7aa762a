// A GUI list box: a single-selection list of text items of one height, highlighted under the
// mouse and selected by a click, by Home, End, Up, Down, Page Up and Page Down while focused, and
// by the mouse wheel; a vertical and a horizontal scroll bar show only while the items do not
// fit. It announces no selection change and hands out neither the selection nor the count: follow
// it through the base handler lists (MouseDown, MouseWheel, ...).
//
// Left and Right invoke the Click lists of the horizontal bar's buttons with a null event, so
// handlers added to those lists must accept null (as every ControlHandler must).
#pragma once

#include <IKVRGUIScrollBar.h>

inline constexpr IID IID_IKVRGUIListBox = {0x6448F36D, 0x89AB, 0x46FE, {0x91, 0x71, 0xCB, 0x05, 0x9D, 0x2E, 0xDA, 0x25}};

struct IKVRGUIListBox : public virtual IKVRGUIControl {
  // A copy of the text: appended for a negative index, else inserted after the item at index
  // (so index 0 puts it second); an index past the end changes nothing.
  virtual HRESULT InsertItem(const char* text, int32_t index) = 0;
  // The item at index; a negative index removes every item; an index past the end changes nothing.
  virtual HRESULT RemoveItem(int32_t index) = 0;
  virtual HRESULT SetTextColor(uint32_t rgb) = 0;  // 0xRRGGBB; alpha stays
  virtual HRESULT SetTextScale(float x, float y) = 0;
  virtual HRESULT SetTextRotation(float angle, const KVR_Scenes::Point* pivot) = 0;  // radians
  // The text's distance from its item's edges, as the alignment places it.
  virtual HRESULT SetTextMargin(int32_t margin) = 0;
  virtual HRESULT SetTextAlignment(int32_t edges) = 0;  // ControlEdge flags
  // The bars, with a reference for the caller; E_FAIL and a null out when missing.
  virtual HRESULT GetVerticalScrollBar(IKVRGUIScrollBar** out) = 0;
  virtual HRESULT GetHorizontalScrollBar(IKVRGUIScrollBar** out) = 0;
};
