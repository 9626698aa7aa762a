// An extended sprite: a sprite that knows whether the cursor is over it, fires handler lists for
// the mouse and keyboard events that reach it through the 2D manager (the ControlEventType values
// 0 to 12), and can be dragged with the mouse.
#pragma once

#include <IInputEvent.h>
#include <IKVRGUIControl.h>
#include <IKVRSprite.h>

inline constexpr IID IID_IKVRSpriteEx = {0x01A2BA1E, 0xC4C0, 0x44ED, {0xBC, 0x14, 0xF5, 0x6D, 0x52, 0xAE, 0x86, 0xE4}};

struct IKVRSpriteEx : public virtual IKVRSprite {
  // A mouse-down with the button held starts a drag that follows the mouse until the mouse-up.
  virtual HRESULT SetDraggable(bool draggable) = 0;
  // Types 0 to 12; others are ignored. A handler is in a list at most once.
  virtual HRESULT AddHandler(uint32_t type, ControlHandler handler) = 0;
  virtual HRESULT RemoveHandler(uint32_t type, ControlHandler handler) = 0;
  // 0 when the sprite takes the event, 1 when it does not (hidden, or the cursor elsewhere).
  virtual HRESULT OnKeyDown(IKeyEvent* event) = 0;
  virtual HRESULT OnKeyUp(IKeyEvent* event) = 0;
  virtual HRESULT OnKeyPress(IKeyEvent* event) = 0;
  virtual HRESULT OnMouseMove(IMouseEvent* event) = 0;
  virtual HRESULT OnMouseDown(IMouseEvent* event) = 0;
  virtual HRESULT OnMouseUp(IMouseEvent* event) = 0;
  virtual HRESULT OnMousePress(IMouseEvent* event) = 0;
  virtual HRESULT OnMouseWheel(IMouseEvent* event) = 0;
};
