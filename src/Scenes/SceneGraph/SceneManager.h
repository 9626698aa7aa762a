// SceneManager: one 3D scene. The root of its node tree, the owner of the renderer scene and of
// the kind lists that it shares with the nodes it makes (SceneContext), its active camera, and
// the process-wide default render options of new mesh nodes. The factory creates it; its
// teardown frees trees of any depth, and a node that outlives it is cut loose with one
// "Memory leaks." entry.
#pragma once

#include <ISceneManager.h>

#include "SceneNode.h"

namespace KVR_Scenes {

class SceneManager : public SceneNode, public virtual ISceneManager {
 public:
  explicit SceneManager(const char* name);
  ~SceneManager() override;

  // Set when the plugin starts; read by the mesh node constructor.
  static SceneNodeOptions m_defaultNodeOptions;
  static void ResetDefaultNodeOptions();

  HRESULT GetBoundingBox(BoundingBox* out) override;
  HRESULT SetParent(ISceneNode* parent) override;
  HRESULT RegisterInScene(bool add) override;
  HRESULT Update(float dt) override;

  HRESULT LoadScene(const char* path, const char* meshFolder, const char* textureFolder) override;
  HRESULT ReservedSlot(void* unused) override;
  HRESULT SetDefaultNodeOptions(const SceneNodeOptions* options) override;
  HRESULT FindMeshNode(const char* name, IMeshSceneNode** out) override;
  HRESULT CreateMeshNode(const char* name, const char* mesh, const char* material, IMeshSceneNode** out) override;
  HRESULT CreateCube(const char* name, IMeshSceneNode** out) override;
  HRESULT CreateVectorNode(const char* name, const char* vectorData, IVectorSceneNode** out) override;
  HRESULT CreateCamera(const char* name, ICameraSceneNode** out) override;
  HRESULT CreateFPCamera(const char* name, IFPCameraSceneNode** out) override;
  HRESULT CreateModelViewCamera(const char* name, IModelViewCameraSceneNode** out) override;
  HRESULT SetActiveCamera(ICameraSceneNode* camera) override;
  HRESULT GetActiveCamera(ICameraSceneNode** out) override;
  HRESULT CreateLight(const char* name, ILightSceneNode** out) override;
  HRESULT CreateSkyBox(ISkyBoxSceneNode** out) override;
  HRESULT SetSkyBox(ISkyBoxSceneNode** node) override;
  HRESULT GetSkyBox(ISkyBoxSceneNode** out) override;
  HRESULT CreateEmitter3DNode(const char* name, const char* emitter, IEmitter3DSceneNode** out) override;
  HRESULT SetClearColor(float r, float g, float b) override;
  HRESULT Render() override;
  HRESULT GetRendererScene(IRenderer::IScene** out) override;

  // Empties the scene: the tree and the meshes list; cameras and the active camera stay.
  virtual HRESULT Clear();

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  // Attaches a new node under the root and hands out its interface; a refused attach destroys
  // the node and gives E_FAIL.
  template <class Interface>
  HRESULT AttachAndHandOut(SceneNode* node, REFIID iid, Interface** out);
  template <class Camera, class Interface>
  HRESULT CreateCameraOf(const char* name, REFIID iid, Interface** out);

  SceneContext* scene_;
  ICameraSceneNode* activeCamera_ = nullptr;
};

}  // namespace KVR_Scenes
