// The input plugin's events: key events ("input_OnKeyDown", "input_OnKeyUp", "input_OnKeyPress")
// and mouse events ("input_OnMouseMove", "input_OnMouseDown", "input_OnMouseUp",
// "input_OnMousePress", "input_OnMouseWheel"). Receivers cast the IEvent* straight to these.
#pragma once

#include <IEvent.h>
#include <IInputSystem.h>

struct IInputEvent : public IEvent {
  virtual HRESULT SetSender(IUnknown* sender) = 0;  // kept with a reference
  virtual HRESULT GetSender(IUnknown** out) = 0;    // referenced
};

struct IKeyEvent : public IInputEvent {
  virtual HRESULT GetKey(uint32_t* scanCode) = 0;
};

struct IMouseEvent : public IInputEvent {
  virtual HRESULT GetMouseState(MouseState* state, int32_t* button) = 0;  // button 1 left, 2 middle, 3 right
};
