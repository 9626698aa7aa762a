// The DirectInput scan codes the GUI controls act on.
#pragma once

#include <cstdint>

namespace KVR_Scenes {

enum ScanCode : uint32_t {
  KEY_BACKSPACE = 14,
  KEY_LEFT_SHIFT = 42,
  KEY_RIGHT_SHIFT = 54,
  KEY_SPACE = 57,
  KEY_HOME = 199,
  KEY_UP = 200,
  KEY_PAGE_UP = 201,
  KEY_LEFT = 203,
  KEY_RIGHT = 205,
  KEY_END = 207,
  KEY_DOWN = 208,
  KEY_PAGE_DOWN = 209,
  KEY_DELETE = 211,
};

}  // namespace KVR_Scenes
