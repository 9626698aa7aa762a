// KVRGUIWindow: the container control: a skin-coloured body and border with a title bar and its
// caption, a close button (a child button named the window's name + "m_pCloseBtn", not
// registered) and a resize grip; or, in texture mode, its one part stretched over its rectangle.
// The close button's click (button 1) takes the window out of the GUI at the next update.
#pragma once

#include <IKVRGUIWindow.h>

#include "CaptionedControl.h"

namespace KVR_Scenes {

class KVRGUIButton;

class KVRGUIWindow : public CaptionedControl<IKVRGUIWindow> {
 public:
  KVRGUIWindow(const char* name, const Rect* rect, KVRGUIControl* parent);
  ~KVRGUIWindow() override;

  HRESULT SetCaptionRect(const Rect* rect) override;
  HRESULT ShowTitleBar(bool show) override;
  HRESULT ShowCloseButton(bool show) override;
  HRESULT SetResizable(bool resizable) override;
  HRESULT SetModal(bool modal) override;

  HRESULT SetVisible(bool visible) override;
  HRESULT SetEnabled(bool enabled) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT Draw() override;

  void UpdateLayout() override;
  void PlaceText(Rect area) override;
  // The close button's click handler.
  virtual void Close(IEvent* event);

  IKVRGUIWindow* AsWindow() { return this; }
  KVRGUIButton* CloseButton() const { return closeButton_; }
  const Rect& TitleRect() const { return titleRect_; }

 protected:
  void* FindInterface(REFIID iid) override;
  Rect CaptionArea() const override { return titleRect_; }

 private:
  void ApplyWindowColours(bool enabled);
  // The area, ending at the close button while it is shown.
  Rect EndAtCloseButton(Rect area) const;

  bool titleShown_ = true;
  bool closeShown_ = true;
  Vertex2D bodyVertices_[4] = {};
  Vertex2D titleVertices_[4] = {};
  Vertex2D borderVertices_[4] = {};
  Vertex2D gripVertices_[6] = {};
  Rect titleRect_{0, 0, 0, 0};
  KVRGUIButton* closeButton_ = nullptr;  // its own reference besides the children list's
};

}  // namespace KVR_Scenes
