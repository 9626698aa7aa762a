// An orbiting camera that aims at its parent node at each Update: moves go along its full axes,
// turns move it on a circle about the parent's origin. It does not answer the
// IFPCameraSceneNode id, although its interface offers those operations.
#pragma once

#include <IFPCameraSceneNode.h>

inline constexpr IID IID_IModelViewCameraSceneNode = {
    0x258839BD, 0x8801, 0x4011, {0xAC, 0xC4, 0x01, 0xBF, 0x10, 0x97, 0x8E, 0x4A}};

struct IModelViewCameraSceneNode : public virtual IFPCameraSceneNode {};
