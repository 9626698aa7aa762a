// ModelViewCameraSceneNode: an orbiting camera that aims at its parent's world position at each
// Update. Moves go along its full axes, turns carry its position on a circle about the origin
// of the parent's frame; each is applied to the transform at once. It does not answer the
// IFPCameraSceneNode id.
#pragma once

#include <IModelViewCameraSceneNode.h>

#include "CameraSceneNode.h"

namespace KVR_Scenes {

class ModelViewCameraSceneNode : public CameraSceneNode, public virtual IModelViewCameraSceneNode {
 public:
  ModelViewCameraSceneNode(const char* name, SceneContext* context);

  HRESULT Update(float dt) override;

  HRESULT MoveRight(float amount) override;
  HRESULT MoveUp(float amount) override;
  HRESULT MoveBack(float amount) override;
  HRESULT Pitch(float angle) override;
  HRESULT Yaw(float angle) override;
  HRESULT Roll(float angle) override;

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  HRESULT Move(const Vector4& along, float amount);
  HRESULT Orbit(const Vector4& axis, float angle);
};

}  // namespace KVR_Scenes
