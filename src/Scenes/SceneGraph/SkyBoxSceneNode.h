// SkyBoxSceneNode: the "skybox" of a scene, a textured cube of edge 1 about the node's origin.
// Each face is a renderer sky instance of its own textured mesh, attached to one renderer sky
// box through a handle; the scene manager hands that sky box to its renderer scene and moves the
// node to the active camera at every update. A new sky box shows the "default" texture on all
// faces (none when "default" is gone). Without a renderer sky box the node has no faces.
#pragma once

#include <ISkyBoxSceneNode.h>

#include "SceneNode.h"

namespace KVR_Scenes {

class SkyBoxSceneNode : public SceneNode, public virtual ISkyBoxSceneNode {
 public:
  static constexpr int kSides = 6;

  explicit SkyBoxSceneNode(SceneContext* context);
  ~SkyBoxSceneNode() override;

  // Detaches every face from the renderer sky box, then attaches each again when add is set.
  HRESULT RegisterInScene(bool add) override;
  HRESULT UpdateTransform() override;

  HRESULT SetSideTexture(int32_t side, const char* textureName) override;
  HRESULT GetSimpleSkyBox(IRenderer::ISimpleSkyBox** out) override;

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  // One face: its mesh from the cube's tables, its sky instance with the texture and the
  // default node options; false when the renderer made none.
  bool CreateFace(int side, IRenderer::ITexture2D* texture);

  IRenderer::ISimpleSkyInstance* faces_[kSides] = {};
  IUnknown* handles_[kSides] = {};
  IRenderer::ISimpleSkyBox* skyBox_ = nullptr;
};

}  // namespace KVR_Scenes
