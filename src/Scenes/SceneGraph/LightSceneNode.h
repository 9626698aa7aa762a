// LightSceneNode: a mesh node showing the "cube" with the "default" material that also owns a
// renderer light. The light follows the node's world position and joins the renderer scene
// beside the cube; shadows are the light's, not the cube's.
#pragma once

#include <ILightSceneNode.h>

#include "MeshSceneNode.h"

namespace KVR_Scenes {

class LightSceneNode : public MeshSceneNode, public virtual ILightSceneNode {
 public:
  LightSceneNode(const char* name, SceneContext* context);
  ~LightSceneNode() override;

  HRESULT SetCastShadow(bool cast) override;
  HRESULT RegisterInScene(bool add) override;
  HRESULT UpdateTransform() override;

  HRESULT SetType(LightType type) override;
  HRESULT SetDirection(const Vector4* direction) override;
  HRESULT SetConstantAttenuation(float factor) override;
  HRESULT SetLinearAttenuation(float factor) override;
  HRESULT SetQuadraticAttenuation(float factor) override;
  HRESULT SetDiffuse(const float rgb[3]) override;
  HRESULT SetSpecular(const float rgb[3]) override;
  HRESULT SetRange(float range) override;
  HRESULT SetEnabled(bool enabled) override;
  HRESULT GetRendererLight(IRenderer::ILightSource** out) override;
  HRESULT GetLightHandle(IUnknown** out) override;

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  IRenderer::ILightSource* light_ = nullptr;
  IUnknown* lightHandle_ = nullptr;
  Vector4 direction_{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace KVR_Scenes
