// The caption operations the window and the button share (their interfaces declare the same
// slots): the text with its measure, colour, scale, rotation, margin and alignment, placed in the
// area the control names (the button's rectangle, the window's title bar).
#pragma once

#include "../Resources/FontRes.h"
#include "CaptionText.h"
#include "KVRGUIControl.h"

namespace KVR_Scenes {

template <class Interface>
class CaptionedControl : public KVRGUIControl, public virtual Interface {
 public:
  CaptionedControl(const char* name, const Rect* rect, KVRGUIControl* parent, int32_t type)
      : KVRGUIControl(name, rect, parent, type) {}

  HRESULT SetCaption(const char* text) override {
    caption_.SetText(text);
    OnFontChanged();
    PlaceText(CaptionArea());
    return S_OK;
  }
  HRESULT SetCaptionColor(uint32_t rgb) override {
    caption_.SetColour(rgb);
    return S_OK;
  }
  HRESULT SetCaptionScale(float x, float y) override {
    caption_.SetScale(x, y);
    return S_OK;
  }
  HRESULT SetCaptionRotation(float angle, const Point* pivot) override {
    if (pivot == nullptr) return E_POINTER;
    caption_.SetRotation(angle, *pivot);
    return S_OK;
  }
  HRESULT SetCaptionMargin(int32_t margin) override {
    textMargin = margin;
    PlaceText(CaptionArea());
    return S_OK;
  }
  HRESULT SetCaptionAlignment(int32_t edges) override {
    AlignText(edges);
    PlaceText(CaptionArea());
    return S_OK;
  }

  // The caption's size with the control's font; without a font it keeps the last one.
  void OnFontChanged() override {
    if (font != nullptr) font->MeasureText(caption_.Text().c_str(), &textSize.x, &textSize.y);
  }

 protected:
  // Where SetCaption, SetCaptionMargin and SetCaptionAlignment place the caption.
  virtual Rect CaptionArea() const = 0;

  CaptionText caption_;
};

}  // namespace KVR_Scenes
