// KVRGUICheckBox: a square box at one end of the control, its side the control's height less 4,
// and a caption in the rest. Skin mode draws a background quad, a frame, the box quad, the box's
// outline and, while checked, the tick (CheckBoxColours pairs 0 to 4); texture mode draws its one
// part, frame 1 checked and 0 unchecked (4 disabled), turned by half a turn when the box is at
// the right end. Every mouse-up that reaches an enabled, visible check box toggles it, after the
// base has fired the MouseUp and Click handlers.
#pragma once

#include <IKVRGUICheckBox.h>

#include "CaptionedControl.h"

namespace KVR_Scenes {

enum : int32_t { OBJECT_TYPE_GUI_CHECK_BOX = 32 };

class KVRGUICheckBox : public CaptionedControl<IKVRGUICheckBox> {
 public:
  KVRGUICheckBox(const char* name, const Rect* rect, KVRGUIControl* parent);

  HRESULT IsChecked() override;
  HRESULT SetChecked(bool checked) override;
  HRESULT SetBoxSide(int32_t side) override;

  HRESULT SetEnabled(bool enabled) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT Draw() override;
  HRESULT OnMouseUp(IMouseEvent* event) override;

  void UpdateLayout() override;
  void PlaceText(Rect area) override;

  IKVRGUICheckBox* AsCheckBox() { return this; }
  const Rect& BoxRect() const { return boxRect_; }

 protected:
  void* FindInterface(REFIID iid) override;
  Rect CaptionArea() const override { return rect; }

 private:
  void ApplyColours(bool enabledLook);
  // The part shows frame 1 while checked, 0 while not.
  void ShowStateFrame();

  Vertex2D backgroundQuad_[4] = {};
  Vertex2D frameLines_[4] = {};
  Vertex2D boxQuad_[4] = {};
  Vertex2D tickQuad_[4] = {};
  Vertex2D boxLines_[4] = {};
  int32_t boxSide_ = 1;
  Rect boxRect_{0, 0, 0, 0};
  bool checked_ = true;
};

}  // namespace KVR_Scenes
