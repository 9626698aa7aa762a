// A tracker: a point that moves when the client advances it by its own time step. Nothing in
// the system advances a tracker by itself; animators (IAnimator) do it for the node they move.
#pragma once

#include <IKVRObject.h>
#include <KVRMath.h>

inline constexpr IID IID_ITracker = {0x83B2EAFA, 0xD4E9, 0x4D01, {0xB7, 0x99, 0xF4, 0xB3, 0xA3, 0x31, 0x2C, 0xCF}};

struct ITracker : public IKVRObject {
  virtual HRESULT Advance(float dt) = 0;
  // The current point; (0, 0, 0, 1) before the first Advance.
  virtual HRESULT GetPosition(KVR_Scenes::Vector4* out) = 0;
  virtual HRESULT SetSpeed(float speed) = 0;  // sign kept: a negative speed runs backwards
};
