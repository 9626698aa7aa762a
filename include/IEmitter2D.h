// A particle effect placed in the 2D tree. It plays one instance of a loaded glow effect at its
// absolute position, on its own clock scaled by its speed, and leaves the tree by itself once it
// has been without particles for three units of update time. A hidden emitter is frozen.
#pragma once

#include <IObject2D.h>

inline constexpr IID IID_IEmitter2D = {0x9739417B, 0xE9E7, 0x43D0, {0x8D, 0x28, 0xAF, 0xDF, 0xC2, 0xDB, 0x75, 0x3E}};

struct IEmitter2D : public virtual IObject2D {
  // Scale of the particles' positions and sizes (1.0 at creation). E_FAIL without an instance.
  virtual HRESULT SetScale(float scale) = 0;
  virtual HRESULT GetScale(float* out) = 0;
  // Tints the particles born from now on; stored even without an instance.
  virtual HRESULT SetAlpha(uint8_t alpha) = 0;
  virtual HRESULT GetAlpha(uint8_t* out) = 0;
  // Clears the particles and starts the clock at 0. E_FAIL without an instance.
  virtual HRESULT Restart() = 0;
  // Effect time per unit of update time (0.05 at creation); a negative value counts as its size.
  virtual HRESULT SetSpeed(float speed) = 0;
};
