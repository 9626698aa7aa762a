// KVRGUIProgressBar: a horizontal bar filled from the left in proportion to its value (0 to 100).
// Skin mode draws a background quad, a frame and a fill quad (ProgressBarColours pairs 0, 1, 2);
// texture mode draws part 0 (name + "_form") over the bar and part 1 (name + "_progress") over
// the fill. The fill spans the bar's inside, 4 pixels in from every edge.
#pragma once

#include <IKVRGUIProgressBar.h>

#include "KVRGUIControl.h"

namespace KVR_Scenes {

enum : int32_t { OBJECT_TYPE_GUI_PROGRESS_BAR = 33 };

class KVRGUIProgressBar : public KVRGUIControl, public virtual IKVRGUIProgressBar {
 public:
  KVRGUIProgressBar(const char* name, const Rect* rect, KVRGUIControl* parent);

  HRESULT GetValue(int32_t* out) override;
  HRESULT SetValue(int32_t value) override;

  HRESULT SetEnabled(bool enabled) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT Draw() override;

  void UpdateLayout() override;

  IKVRGUIProgressBar* AsProgressBar() { return this; }
  // The fill in screen coordinates for the current rectangle and value.
  Rect FillRect() const;

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  void ApplyColours(bool enabledLook);

  Vertex2D backgroundQuad_[4] = {};
  Vertex2D frameLines_[4] = {};
  Vertex2D fillQuad_[4] = {};
  int32_t value_ = 0;
};

}  // namespace KVR_Scenes
