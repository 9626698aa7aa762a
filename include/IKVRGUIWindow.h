// A GUI window: a skin-coloured body and border with an optional title bar, caption, close button
// and resize grip, or one textured part stretched over its rectangle.
#pragma once

#include <IKVRGUIControl.h>

inline constexpr IID IID_IKVRGUIWindow = {0x3FBB2A6E, 0xD13B, 0x4985, {0xB5, 0x7A, 0xFF, 0x12, 0x94, 0x52, 0xC5, 0x98}};

struct IKVRGUIWindow : public virtual IKVRGUIControl {
  virtual HRESULT SetCaption(const char* text) = 0;
  virtual HRESULT SetCaptionColor(uint32_t rgb) = 0;  // 0xRRGGBB
  virtual HRESULT SetCaptionScale(float x, float y) = 0;
  virtual HRESULT SetCaptionRotation(float angle, const KVR_Scenes::Point* pivot) = 0;  // radians
  virtual HRESULT SetCaptionMargin(int32_t margin) = 0;
  virtual HRESULT SetCaptionAlignment(int32_t edges) = 0;  // ControlEdge flags
  virtual HRESULT SetCaptionRect(const KVR_Scenes::Rect* rect) = 0;
  // Also hides the close button, whatever the value.
  virtual HRESULT ShowTitleBar(bool show) = 0;
  virtual HRESULT ShowCloseButton(bool show) = 0;
  virtual HRESULT SetResizable(bool resizable) = 0;
  virtual HRESULT SetModal(bool modal) = 0;
};
