// The last input event as the scenes plugin's input handlers recorded it: one plugin-wide record,
// filled by the GUI manager's and the 2D manager's handlers before they pass an event on, and
// read by the GUI controls and the extended sprites (cursor, motion, held button, modifiers).
#pragma once

#include <IInputEvent.h>

namespace KVR_Scenes {

struct InputSnapshot {
  MouseState mouse;
  int32_t button;
  uint32_t key;
  uint8_t capsLock, leftShift, rightShift, leftCtrl, rightCtrl, leftAlt, rightAlt;
};

extern InputSnapshot g_inputSnapshot;

// The event's mouse state and button; a null event is not read.
void ReadMouseEvent(IMouseEvent* event);
// The event's key, then the modifier keys when the input plugin is there; a null event is not read.
void ReadKeyEvent(IKeyEvent* event);

}  // namespace KVR_Scenes
