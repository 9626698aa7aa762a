// A scene node that shows a loaded vector image in 3D space, placed by the node's world
// matrix. The renderer draws every vector image of a scene, so the render options do nothing
// here and answer 1.
#pragma once

#include <ISceneNode.h>

inline constexpr IID IID_IVectorSceneNode = {
    0x7DCF7060, 0xB62F, 0x4BEF, {0x9C, 0xA5, 0xEB, 0xC8, 0x4E, 0xEA, 0xF7, 0x34}};

struct IVectorSceneNode : public virtual ISceneNode {};
