// VectorSceneNode: a loaded vector image shown in 3D space through a renderer vector image
// instance placed by the node's world matrix. Registering it in the scene adds the instance to
// the renderer scene; releasing the scene handle takes it out. The renderer draws every vector
// image of a scene, so the render options do nothing and answer 1. Without its vector data the
// node exists and draws nothing.
#pragma once

#include <IVectorSceneNode.h>

#include "SceneNode.h"

namespace KVR_Scenes {

class VectorSceneNode : public SceneNode, public virtual IVectorSceneNode {
 public:
  VectorSceneNode(const char* name, const char* vectorData, SceneContext* context);
  ~VectorSceneNode() override;

  HRESULT RegisterInScene(bool add) override;
  HRESULT UpdateTransform() override;
  // The instance answers IRenderer::IInstance only if the renderer's vector instances are
  // instances; otherwise E_NOINTERFACE and a null out.
  HRESULT GetRendererInstance(IRenderer::IInstance** out) override;
  HRESULT SetVisible(bool visible) override;
  HRESULT SetCulling(bool culling) override;
  HRESULT SetWireframe(bool wireframe) override;
  HRESULT SetFaceCull(int32_t mode) override;

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  IRenderer::IVectorImageInstance3D* vectorInstance_ = nullptr;
};

}  // namespace KVR_Scenes
