// SceneManager: one 3D scene. The root of its node tree, the owner of the renderer scene and of
// the kind lists that it shares with the nodes it makes (SceneContext), its active camera, its
// sky box, the particle billboards of the current update, and the process-wide default render
// options of new mesh nodes and sky boxes. Each update steps its particle emitter nodes, draws
// them into billboards for the renderer scene, drops the idle ones, updates the active camera
// and moves the sky box to it. The factory creates it; its teardown frees trees of any depth,
// and a node that outlives it is cut loose with one "Memory leaks." entry.
#pragma once

#include <vector>

#include <ISceneManager.h>

#include "SceneNode.h"

namespace GlowParticles {
class IGlowParticleEmitter;
}  // namespace GlowParticles

namespace KVR_Scenes {

class CEmitter;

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

  // A new emitter node over the instance (taken over) under the root, holding its own reference
  // to the effect resource; CreateEmitter3DNode once the effect passed its tests.
  HRESULT AddEmitterNode(const char* name, GlowParticles::IGlowParticleEmitter* instance, CEmitter* resource,
                         IEmitter3DSceneNode** out);

  // Called by the particle bridge during this manager's particle pass: copies of the records,
  // whose texture references the manager takes over and releases when it empties its list.
  void AddBillboards(unsigned count, const IRenderer::BillboardRecord* records);
  // The billboards collected by the last update.
  const std::vector<IRenderer::BillboardRecord>& Billboards() const { return particleRecords_; }

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  // Attaches a new node under the root and hands out its interface; a refused attach destroys
  // the node and gives E_FAIL.
  template <class Interface>
  HRESULT AttachAndHandOut(SceneNode* node, REFIID iid, Interface** out);
  template <class Camera, class Interface>
  HRESULT CreateCameraOf(const char* name, REFIID iid, Interface** out);

  // The update's particle work: stepping every emitter node, drawing the visible ones into
  // billboards, detaching the idle ones and handing the billboards to the renderer scene.
  void StepEmitters(float dt);
  void DrawParticles();
  void RemoveFinishedEmitters();
  void SubmitParticles();
  void ClearBillboards();

  SceneContext* scene_;
  ICameraSceneNode* activeCamera_ = nullptr;
  ISkyBoxSceneNode* skyBox_ = nullptr;
  std::vector<IRenderer::BillboardRecord> particleRecords_;
};

}  // namespace KVR_Scenes
