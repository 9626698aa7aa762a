// An animator applies a tracker to a scene node: each Animate advances the tracker by the
// client's time step and acts on the node with the new point. E_FAIL without a tracker or node.
#pragma once

#include <ISceneNode.h>

inline constexpr IID IID_IAnimator = {0x1D268D8F, 0x86EF, 0x447A, {0xA9, 0xB9, 0x84, 0x21, 0x1C, 0xFB, 0x83, 0xCE}};

struct IAnimator : public IKVRObject {
  virtual HRESULT Animate(ISceneNode* node, float dt) = 0;
};
