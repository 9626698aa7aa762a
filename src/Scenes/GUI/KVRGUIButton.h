// KVRGUIButton: a control with a caption whose body shows the normal, hovered, pressed, released
// and disabled looks: skin colours (ButtonColours state sets 0 normal, 1 disabled, 2 hovered,
// 3 pressed, 4 released) or, in texture mode, frames of its one part (0 normal, 1 hovered,
// 2 pressed, 3 released, 4 disabled). A press and release on it fires Click through the base.
#pragma once

#include <IKVRGUIButton.h>

#include "CaptionedControl.h"

namespace KVR_Scenes {

class KVRGUIButton : public CaptionedControl<IKVRGUIButton> {
 public:
  KVRGUIButton(const char* name, const Rect* rect, KVRGUIControl* parent);

  HRESULT SetEnabled(bool enabled) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT Draw() override;
  HRESULT OnMouseMove(IMouseEvent* event) override;
  HRESULT OnMouseDown(IMouseEvent* event) override;
  HRESULT OnMouseUp(IMouseEvent* event) override;

  void UpdateLayout() override;
  void PlaceText(Rect area) override;

  IKVRGUIButton* AsButton() { return this; }
  const Vertex2D* BodyVertices() const { return bodyVertices_; }

 protected:
  void* FindInterface(REFIID iid) override;
  Rect CaptionArea() const override { return rect; }

 private:
  enum class Look { Normal, Hovered, Pressed, Released };
  // Skin colours in skin mode, the part's frame in texture mode.
  void ShowLook(Look look);
  // Body and border take state set `set` of the skin's ButtonColours.
  void ApplyStateColours(int set);
  void OnMouseEnterLook(IEvent* event);
  void OnMouseLeaveLook(IEvent* event);

  Vertex2D bodyVertices_[4] = {};
  Vertex2D borderVertices_[4] = {};
};

}  // namespace KVR_Scenes
