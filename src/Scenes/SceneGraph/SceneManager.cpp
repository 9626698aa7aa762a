/*
 * Runs one scene. It owns a shared SceneContext that holds the renderer scene and the kind lists.
 * It creates nodes that attach as its children, except cameras, which go to the camera list
 * instead. It also tracks the active camera and the sky box. Update steps the particle emitters,
 * then the active camera, and moves the sky box to the camera. Render passes the camera's
 * projection and view to the renderer scene. Teardown empties the lists, kills the context and
 * reports any node still alive, then drops the manager's context reference.
 */
#include "SceneManager.h"

#include <crc32.h>

#include "../SceneManagerFactory.h"
#include "../module.h"
#include "CameraSceneNode.h"
#include "Emitter3DSceneNode.h"
#include "FPCameraSceneNode.h"
#include "KSCLoader.h"
#include "LightSceneNode.h"
#include "MeshSceneNode.h"
#include "ModelViewCameraSceneNode.h"
#include "SkyBoxSceneNode.h"
#include "VectorSceneNode.h"

namespace KVR_Scenes {

SceneNodeOptions SceneManager::m_defaultNodeOptions = {1, 1, 0, 0};

// Restores the values the static starts with.
void SceneManager::ResetDefaultNodeOptions() { m_defaultNodeOptions = SceneNodeOptions{1, 1, 0, 0}; }

namespace {

IRenderer::IScene* CreateRendererScene() {
  IRenderer::IScene* scene = nullptr;
  IRenderer* renderer = g_module.renderer;
  if (renderer == nullptr || FAILED(renderer->CreateScene(&scene)) || scene == nullptr) {
    KVR_LOG_ENTRY("Failed to create SceneManager.", LOG_ERROR);
    return nullptr;
  }
  return scene;
}

template <class Interface>
HRESULT ClearOut(Interface** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

}  // namespace

SceneManager::SceneManager(const char* name)
    : SceneNode(name, nullptr, OBJECT_TYPE_SCENE_MANAGER), scene_(new SceneContext(CreateRendererScene())) {}

SceneManager::~SceneManager() {
  // Order matters. Children and billboards go first, then the factory's pointer to this manager,
  // then the camera, then the sky box, which is unset in the renderer scene before release. Every
  // kind list follows, while the context is still live so Lists is not null.
  DetachAll();
  ClearBillboards();
  SceneManagerFactory* factory = SceneManagerFactory::Existing();
  if (factory != nullptr && factory->m_pParticleSceneManager == this) factory->m_pParticleSceneManager = nullptr;
  ReleaseAndClear(activeCamera_);
  if (IRenderer::IScene* scene = scene_->Scene()) scene->SetSkyBox(nullptr);
  ReleaseAndClear(skyBox_);
  SceneNodeLists* lists = scene_->Lists();
  for (NodeList* list : {&lists->meshes, &lists->vectors, &lists->lights, &lists->cameras, &lists->emitters}) {
    for (ISceneNode* node : list->TakeAll()) {
      node->DetachAll();
      node->Release();
    }
  }
  scene_->Kill();
  // Whatever is still alive is held outside the scene: it is cut loose and reported.
  const std::vector<SceneNode*> survivors = scene_->Nodes();
  for (SceneNode* node : survivors) {
    KVR_LOG_ENTRY("Memory leaks.", LOG_LEAKS);
    node->CutLoose();
  }
  // Releases the manager's own reference, the count of one the context was made with.
  scene_->Release();
}

void* SceneManager::FindInterface(REFIID iid) {
  if (iid == IID_ISceneManager) return static_cast<ISceneManager*>(this);
  return SceneNode::FindInterface(iid);
}

// Reports success without writing to out.
HRESULT SceneManager::GetBoundingBox(BoundingBox* out) {
  (void)out;
  return S_OK;
}

// A scene manager takes no parent: the call succeeds and changes nothing.
HRESULT SceneManager::SetParent(ISceneNode* parent) {
  (void)parent;
  return S_OK;
}

HRESULT SceneManager::RegisterInScene(bool add) {
  (void)add;
  return S_OK;
}

HRESULT SceneManager::Update(float dt) {
  // Particles are stepped, drawn, pruned and submitted even without an active camera; the call
  // then returns E_FAIL.
  StepEmitters(dt);
  DrawParticles();
  RemoveFinishedEmitters();
  SubmitParticles();
  if (activeCamera_ == nullptr) return E_FAIL;
  activeCamera_->Update(dt);
  // The sky box is moved to the camera's world position after the camera updates.
  if (skyBox_ != nullptr) {
    Vector4 position;
    activeCamera_->GetWorldPosition(&position);
    skyBox_->SetPosition(&position);
  }
  return S_OK;
}

HRESULT SceneManager::Clear() {
  DetachAll();
  // Only the mesh list is emptied; cameras, lights, vectors and emitters stay listed.
  if (SceneNodeLists* lists = scene_->Lists()) {
    for (ISceneNode* node : lists->meshes.TakeAll()) {
      node->DetachAll();
      node->Release();
    }
  }
  return S_OK;
}

HRESULT SceneManager::LoadScene(const char* path, const char* meshFolder, const char* textureFolder) {
  return KSCLoader(this, path, meshFolder, textureFolder).Load();
}

HRESULT SceneManager::ReservedSlot(void* unused) {
  (void)unused;
  return S_OK;
}

HRESULT SceneManager::SetDefaultNodeOptions(const SceneNodeOptions* options) {
  if (options == nullptr) return E_FAIL;
  m_defaultNodeOptions = *options;
  return S_OK;
}

HRESULT SceneManager::FindMeshNode(const char* name, IMeshSceneNode** out) {
  if (FAILED(ClearOut(out))) return E_POINTER;
  SceneNodeLists* lists = scene_->Lists();
  // The list is keyed by the CRC32 of the name. A null name is looked up as the empty string.
  ISceneNode* node = lists != nullptr ? lists->meshes.Find(CalcCRC32(name != nullptr ? name : "")) : nullptr;
  if (node == nullptr) return E_FAIL;
  return node->QueryInterface(IID_IMeshSceneNode, reinterpret_cast<void**>(out));
}

template <class Interface>
HRESULT SceneManager::AttachAndHandOut(SceneNode* node, REFIID iid, Interface** out) {
  // Takes over the reference new gave the node. If attaching fails, that reference is released.
  // Otherwise it is released after QueryInterface gives the caller its own, which leaves the node
  // to the caller's reference and whatever the attach keeps. Any attach result other than S_OK
  // counts as failure.
  ISceneNode* self = this;
  if (self->AttachChild(node->AsSceneNode()) != S_OK) {
    node->Release();
    return E_FAIL;
  }
  const HRESULT result = node->QueryInterface(iid, reinterpret_cast<void**>(out));
  node->Release();
  return result;
}

HRESULT SceneManager::CreateMeshNode(const char* name, const char* mesh, const char* material,
                                     IMeshSceneNode** out) {
  if (FAILED(ClearOut(out))) return E_POINTER;
  return AttachAndHandOut(new MeshSceneNode(name, material, mesh, scene_), IID_IMeshSceneNode, out);
}

HRESULT SceneManager::AddEmitterNode(const char* name, GlowParticles::IGlowParticleEmitter* instance,
                                     CEmitter* resource, IEmitter3DSceneNode** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return AttachAndHandOut(new Emitter3DSceneNode(name, instance, resource, scene_), IID_IEmitter3DSceneNode, out);
}

HRESULT SceneManager::CreateCube(const char* name, IMeshSceneNode** out) {
  // The mesh name comes before the material here, the reverse of MeshSceneNode's constructor;
  // CreateMeshNode passes them in the constructor's order.
  return CreateMeshNode(name, "cube", "default", out);
}

HRESULT SceneManager::CreateVectorNode(const char* name, const char* vectorData, IVectorSceneNode** out) {
  if (FAILED(ClearOut(out))) return E_POINTER;
  return AttachAndHandOut(new VectorSceneNode(name, vectorData, scene_), IID_IVectorSceneNode, out);
}

template <class Camera, class Interface>
HRESULT SceneManager::CreateCameraOf(const char* name, REFIID iid, Interface** out) {
  if (FAILED(ClearOut(out))) return E_POINTER;
  Camera* camera = new Camera(name, scene_);
  SceneNodeLists* lists = scene_->Lists();
  // Cameras are listed rather than attached as children. A camera whose id is already listed, or
  // made after teardown, is not registered in the scene but is still handed out.
  if (lists != nullptr && lists->cameras.Add(camera->AsSceneNode(), camera->GetIDValue()))
    camera->AsSceneNode()->RegisterInScene(true);
  const HRESULT result = camera->QueryInterface(iid, reinterpret_cast<void**>(out));
  camera->Release();
  return result;
}

HRESULT SceneManager::CreateCamera(const char* name, ICameraSceneNode** out) {
  return CreateCameraOf<CameraSceneNode>(name, IID_ICameraSceneNode, out);
}

HRESULT SceneManager::CreateFPCamera(const char* name, IFPCameraSceneNode** out) {
  return CreateCameraOf<FPCameraSceneNode>(name, IID_IFPCameraSceneNode, out);
}

HRESULT SceneManager::CreateModelViewCamera(const char* name, IModelViewCameraSceneNode** out) {
  return CreateCameraOf<ModelViewCameraSceneNode>(name, IID_IModelViewCameraSceneNode, out);
}

HRESULT SceneManager::SetActiveCamera(ICameraSceneNode* camera) {
  if (camera == nullptr) return E_FAIL;
  // AddRef comes before the old one is released, so setting the same camera again never drops its
  // last reference.
  camera->AddRef();
  ReleaseAndClear(activeCamera_);
  activeCamera_ = camera;
  return S_OK;
}

HRESULT SceneManager::GetActiveCamera(ICameraSceneNode** out) {
  if (FAILED(ClearOut(out))) return E_POINTER;
  if (activeCamera_ == nullptr) return E_FAIL;
  return activeCamera_->QueryInterface(IID_ICameraSceneNode, reinterpret_cast<void**>(out));
}

HRESULT SceneManager::CreateLight(const char* name, ILightSceneNode** out) {
  if (FAILED(ClearOut(out))) return E_POINTER;
  return AttachAndHandOut(new LightSceneNode(name, scene_), IID_ILightSceneNode, out);
}

// The new sky box is kept but not shown: SetSkyBox hands it to the renderer scene.
HRESULT SceneManager::CreateSkyBox(ISkyBoxSceneNode** out) {
  if (FAILED(ClearOut(out))) return E_POINTER;
  // Any held sky box is released before the new one is registered.
  SkyBoxSceneNode* node = new SkyBoxSceneNode(scene_);
  ReleaseAndClear(skyBox_);
  skyBox_ = node;
  node->AsSceneNode()->RegisterInScene(true);
  return node->QueryInterface(IID_ISkyBoxSceneNode, reinterpret_cast<void**>(out));
}

HRESULT SceneManager::SetSkyBox(ISkyBoxSceneNode** node) {
  if (node == nullptr || *node == nullptr) return E_FAIL;
  ISkyBoxSceneNode* given = *node;
  given->AddRef();
  ReleaseAndClear(skyBox_);
  skyBox_ = given;
  IRenderer::ISimpleSkyBox* rendererSkyBox = nullptr;
  // When the node has no renderer sky box, the renderer scene's sky box is set to null.
  if (FAILED(given->GetSimpleSkyBox(&rendererSkyBox))) rendererSkyBox = nullptr;
  if (IRenderer::IScene* scene = scene_->Scene()) scene->SetSkyBox(rendererSkyBox);
  ReleaseAndClear(rendererSkyBox);
  return S_OK;
}

HRESULT SceneManager::GetSkyBox(ISkyBoxSceneNode** out) {
  if (FAILED(ClearOut(out))) return E_POINTER;
  if (skyBox_ == nullptr) return E_FAIL;
  return skyBox_->QueryInterface(IID_ISkyBoxSceneNode, reinterpret_cast<void**>(out));
}

HRESULT SceneManager::SetClearColor(float r, float g, float b) {
  return g_module.renderer != nullptr ? g_module.renderer->SetClearColor(r, g, b) : E_FAIL;
}

HRESULT SceneManager::Render() {
  // Uses RendererScene, which still answers after the context is killed.
  IRenderer::IScene* scene = scene_->RendererScene();
  if (scene == nullptr || g_module.renderer == nullptr) return E_FAIL;
  // With no active camera there is nothing to render, and that is not an error.
  if (activeCamera_ == nullptr) return S_OK;
  float fov = 0.0f, aspect = 0.0f, zNear = 0.0f, zFar = 0.0f;
  activeCamera_->GetFov(&fov);
  activeCamera_->GetAspect(&aspect);
  activeCamera_->GetNear(&zNear);
  activeCamera_->GetFar(&zFar);
  scene->SetPerspectiveFov(fov, aspect, zNear, zFar);
  Matrix4 view;
  activeCamera_->GetViewMatrix(&view);
  float view4x3[12];
  // The renderer takes the view as a 4x3 block of 12 floats.
  scene->SetViewMatrix(view.ToMatrix4x3(view4x3));
  g_module.renderer->RenderScene(scene);
  return S_OK;
}

HRESULT SceneManager::GetRendererScene(IRenderer::IScene** out) {
  if (FAILED(ClearOut(out))) return E_POINTER;
  IRenderer::IScene* scene = scene_->RendererScene();
  if (scene == nullptr) return E_FAIL;
  return scene->QueryInterface(IID_IRenderer_IScene, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
