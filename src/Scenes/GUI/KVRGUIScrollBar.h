// KVRGUIScrollBar: a horizontal or vertical bar holding a float value within an integer range,
// with two step buttons (children name + "_upBtn" and name + "_downBtn") and a movable track
// (name + "_track") that slides along the travel between them. Its background is a skin-coloured
// quad (ScrollBarColours pair 0) or, in texture mode, part 0; parts 1 to 3 texture the buttons
// and the track. The list box drives it through the class operations below.
#pragma once

#include <IKVRGUIScrollBar.h>

#include "KVRGUIControl.h"

namespace KVR_Scenes {

class KVRGUIButton;

constexpr int32_t OBJECT_TYPE_GUI_SCROLL_BAR = 30;

class KVRGUIScrollBar : public KVRGUIControl, public virtual IKVRGUIScrollBar {
 public:
  KVRGUIScrollBar(const char* name, const Rect* rect, int32_t orientation, KVRGUIControl* parent);
  ~KVRGUIScrollBar() override;

  HRESULT GetValue(int32_t* out) override;
  HRESULT SetRange(int32_t a, int32_t b) override;
  HRESULT SetStep(int32_t step) override;
  HRESULT GetUpButton(IKVRGUIButton** out) override;
  HRESULT GetDownButton(IKVRGUIButton** out) override;
  HRESULT GetTrack(IKVRGUIButton** out) override;

  HRESULT SetEnabled(bool enabled) override;
  HRESULT SetAnchors(int32_t edges) override;
  HRESULT SetPartTexture(uint16_t part, const char* texture, int32_t columns, int32_t rows) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT Draw() override;
  HRESULT Update(float step) override;

  void UpdateLayout() override;

  // Clamps the value into the range and places the track to match (without firing its Move).
  void SetValue(float value);
  int32_t GetIntValue() const;
  int32_t GetMinimum() const { return minimum_; }
  int32_t GetMaximum() const { return maximum_; }
  float GetFloatValue() const { return value_; }
  int32_t GetStep() const { return step_; }
  const Rect& Travel() const { return travel_; }
  KVRGUIButton* GetUpButtonControl() const { return upButton_; }
  KVRGUIButton* GetDownButtonControl() const { return downButton_; }
  KVRGUIButton* GetTrackControl() const { return track_; }
  const Vertex2D* QuadVertices() const { return quad_; }

  IKVRGUIScrollBar* AsScrollBar() { return this; }

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  bool Vertical() const { return orientation_ == SCROLL_BAR_VERTICAL; }
  bool Horizontal() const { return orientation_ == SCROLL_BAR_HORIZONTAL; }
  // A step button or the track: 20 x 20 at (0, 0), handler on `type`.
  KVRGUIButton* AddChild(const std::string& name, uint32_t type, void (KVRGUIScrollBar::*handler)(IEvent*));
  void ApplyBarColours(bool enabledLook);
  // The travel's ends next to the buttons, from where they stand now.
  void FitTravelToButtons();
  // The value the track's place along the travel stands for.
  void ValueFromTrack();
  void OnResize(IEvent* event);
  void OnUpClick(IEvent* event);
  void OnDownClick(IEvent* event);
  void OnTrackMove(IEvent* event);

  int32_t orientation_;
  KVRGUIButton* upButton_ = nullptr;    // references of their own besides the child list's
  KVRGUIButton* downButton_ = nullptr;
  Vertex2D quad_[4] = {};
  KVRGUIButton* track_ = nullptr;
  float value_ = 0.0f;
  int32_t step_ = 10;
  int32_t maximum_ = 100;
  int32_t minimum_ = 0;
  Rect travel_{0, 0, 0, 0};
};

}  // namespace KVR_Scenes
