// The particle library reports its failures by exceptions; none may leave a manager's frame.
// Runs the call and swallows what it throws.
#pragma once

namespace KVR_Scenes {

template <class Call>
void GlowGuarded(Call call) {
  try {
    call();
  } catch (...) {
  }
}

}  // namespace KVR_Scenes
