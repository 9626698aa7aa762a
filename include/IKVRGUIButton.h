// A GUI button: a caption on a body that shows the normal, hovered, pressed, released and
// disabled looks (skin colours, or the frames 0 to 4 of its textured part); a press and release
// on it fires its Click handlers.
#pragma once

#include <IKVRGUIControl.h>

inline constexpr IID IID_IKVRGUIButton = {0x91F06D62, 0x57EE, 0x40E6, {0xA1, 0x90, 0xAB, 0x5D, 0xD0, 0x26, 0x3F, 0x8D}};

struct IKVRGUIButton : public virtual IKVRGUIControl {
  virtual HRESULT SetCaption(const char* text) = 0;
  virtual HRESULT SetCaptionColor(uint32_t rgb) = 0;  // 0xRRGGBB
  virtual HRESULT SetCaptionScale(float x, float y) = 0;
  virtual HRESULT SetCaptionRotation(float angle, const KVR_Scenes::Point* pivot) = 0;  // radians
  virtual HRESULT SetCaptionMargin(int32_t margin) = 0;
  virtual HRESULT SetCaptionAlignment(int32_t edges) = 0;  // ControlEdge flags
};
