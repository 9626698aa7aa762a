// The input plugin's main interface (kind 2): keyboard by DirectInput scan code and the mouse
// in back-buffer pixels. Its events ("input_On...") are raised inside Update.
#pragma once

#include <ICommonPlugin.h>

inline constexpr IID IID_IInputSystem = {0xCC8B2654, 0x76CA, 0x41E6, {0xBC, 0x7E, 0xF2, 0xF3, 0x92, 0xB7, 0x7C, 0xDA}};

struct MouseState {
  int32_t dx, dy;  // change since the previous mouse event
  int32_t x, y;    // back-buffer pixels
  int32_t wheel;   // notches x 120, positive away from the user
  uint8_t held;    // non-zero while any button is held
  uint8_t padding[3];
};
static_assert(sizeof(MouseState) == 24, "MouseState is 24 bytes");

struct IInputSystem : public ICommonPlugin {
  virtual HRESULT Acquire(int32_t keyboard, int32_t mouse, int32_t hideCursor) = 0;
  virtual HRESULT Unacquire() = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT GetMouseState(MouseState* out) = 0;
  virtual HRESULT IsMouseButtonDown(uint32_t button, bool* out) = 0;
  virtual HRESULT IsKeyDown(uint32_t scanCode, bool* out) = 0;
  virtual HRESULT GetKeyText(uint32_t scanCode, const char** text) = 0;
};
