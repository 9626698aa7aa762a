// A scene node that runs one volume particle effect in a 3D scene. The scene manager steps and
// draws it with the scene and detaches it once its effect has stayed without particles for
// three units of update time at its speed. It draws once made visible (SetVisible(true));
// SetVisible(false) stops the drawing, not the stepping. Its scale acts about its position.
#pragma once

#include <ISceneNode.h>

inline constexpr IID IID_IEmitter3DSceneNode = {
    0x9AAEDB17, 0x1CF0, 0x4705, {0x92, 0x55, 0xEA, 0x45, 0x9A, 0xF2, 0x89, 0x24}};

struct IEmitter3DSceneNode : public virtual ISceneNode {
  // Effect time per unit of update time; stored as |speed|. At 0 the effect stands still and
  // the node stays.
  virtual HRESULT SetSpeed(float speed) = 0;
};
