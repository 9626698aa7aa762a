// The private feed between the core and the input plugin, reached by QueryInterface on the input
// plugin's main object. The core drains the window's events and hands keyboard, mouse and focus
// records over (scripted input goes the same way); the plugin queues them and processes them, in
// order, in its next IInputSystem::Update. No SDL type crosses this interface.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IInputFeed = {0x6B1F0E52, 0x3C4D, 0x4A8E, {0x9F, 0x21, 0x7D, 0x0C, 0x55, 0xB3, 0x18, 0xE4}};

struct InputRecord {
  enum Type : int32_t {
    Key,        // code: DirectInput scan code, down
    ScanKey,    // code: SDL scancode of a physical key (the plugin maps it), down
    MouseMove,  // x, y: back-buffer pixels
    Button,     // code: button (1 left, 2 middle, 3 right, 4/5 extra), down; at x, y when positioned
    Wheel,      // code: notches, positive away from the user; at x, y when positioned
    FocusLost,  // everything held is let go
  };
  Type type;
  int32_t code;
  int32_t x, y;
  bool down;
  bool positioned;
};

struct IInputFeed : public IUnknown {
  virtual HRESULT Feed(const InputRecord& record) = 0;
  // The back-buffer size that positions are clamped to (800 x 600 until set).
  virtual HRESULT SetViewSize(int32_t width, int32_t height) = 0;
};
