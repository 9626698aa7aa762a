/*
 * Fills the one global input record. A mouse event writes the cursor state and the button, and a
 * key event writes the key and then polls each modifier key's state.
 */
#include "InputSnapshot.h"

#include "module.h"

namespace KVR_Scenes {

// The record is all zero until the first event arrives.
InputSnapshot g_inputSnapshot = {};

void ReadMouseEvent(IMouseEvent* event) {
  if (event != nullptr) event->GetMouseState(&g_inputSnapshot.mouse, &g_inputSnapshot.button);
}

void ReadKeyEvent(IKeyEvent* event) {
  if (event == nullptr) return;
  event->GetKey(&g_inputSnapshot.key);
  IInputSystem* input = g_module.input;
  if (input == nullptr) return;
  struct Modifier {
    uint32_t scanCode;
    uint8_t InputSnapshot::*flag;
  };
  // Member pointers let a single loop set each modifier flag.
  static const Modifier kModifiers[] = {
      {0x3A, &InputSnapshot::capsLock}, {0x2A, &InputSnapshot::leftShift}, {0x36, &InputSnapshot::rightShift},
      {0x1D, &InputSnapshot::leftCtrl}, {0x9D, &InputSnapshot::rightCtrl}, {0x38, &InputSnapshot::leftAlt},
      {0xB8, &InputSnapshot::rightAlt}};
  for (const Modifier& modifier : kModifiers) {
    // Because down starts false, a call that does not write it records the key as up.
    bool down = false;
    input->IsKeyDown(modifier.scanCode, &down);
    g_inputSnapshot.*modifier.flag = down ? 1 : 0;
  }
}

}  // namespace KVR_Scenes
