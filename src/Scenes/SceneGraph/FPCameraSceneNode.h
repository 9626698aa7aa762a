// FPCameraSceneNode: a first-person camera. Moves go along the horizontal part of its axes
// (MoveUp straight up) and set the node's position to the new eye; turns change the axes and
// the node's angles. The view follows at the next Update.
#pragma once

#include <IFPCameraSceneNode.h>

#include "CameraSceneNode.h"

namespace KVR_Scenes {

class FPCameraSceneNode : public CameraSceneNode, public virtual IFPCameraSceneNode {
 public:
  FPCameraSceneNode(const char* name, SceneContext* context);

  HRESULT MoveRight(float amount) override;
  HRESULT MoveUp(float amount) override;
  HRESULT MoveBack(float amount) override;
  HRESULT Pitch(float angle) override;
  HRESULT Yaw(float angle) override;
  HRESULT Roll(float angle) override;

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  // The eye moved by amount along `along`; nothing when it has no length.
  HRESULT MoveEye(const Vector4& along, float amount);
};

}  // namespace KVR_Scenes
