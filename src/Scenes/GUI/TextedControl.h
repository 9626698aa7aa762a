// The text operations the edit field and the list box share (their interfaces declare the same
// slots): the colour, scale and rotation of the one text record the control draws its text with.
#pragma once

#include "CaptionText.h"
#include "KVRGUIControl.h"

namespace KVR_Scenes {

template <class Interface>
class TextedControl : public KVRGUIControl, public virtual Interface {
 public:
  TextedControl(const char* name, const Rect* rect, KVRGUIControl* parent, int32_t type)
      : KVRGUIControl(name, rect, parent, type) {}

  HRESULT SetTextColor(uint32_t rgb) override {
    textRecord_.SetColour(rgb);
    return S_OK;
  }
  HRESULT SetTextScale(float x, float y) override {
    textRecord_.SetScale(x, y);
    return S_OK;
  }
  HRESULT SetTextRotation(float angle, const Point* pivot) override {
    if (pivot == nullptr) return E_POINTER;
    textRecord_.SetRotation(angle, *pivot);
    return S_OK;
  }

 protected:
  CaptionText textRecord_;
};

}  // namespace KVR_Scenes
