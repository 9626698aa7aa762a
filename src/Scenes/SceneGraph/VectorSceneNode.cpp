/*
 * Makes a 3D scene node out of a loaded vector image resource. The constructor looks up the
 * resource, asks it for its renderer vector image and wraps that image in a renderer 3D instance.
 * Registering the node adds the instance to the renderer scene and keeps the returned scene
 * handle. Transform updates copy the node's world matrix to the instance.
 */
#include "VectorSceneNode.h"

#include "../VectorsManager.h"
#include "../module.h"

namespace KVR_Scenes {

VectorSceneNode::VectorSceneNode(const char* name, const char* vectorData, SceneContext* context)
    : SceneNode(name, context, OBJECT_TYPE_VECTOR_NODE) {
  // A null name is replaced by an empty string before the lookup.
  const std::string dataName = vectorData != nullptr ? vectorData : "";
  VectorsManager* vectors = VectorsManager::Existing();
  // Existing() does not create the vectors manager; with none, the node is treated as having no
  // data loaded.
  CVector* resource = vectors != nullptr ? vectors->Get(dataName) : nullptr;
  IRenderer::IVectorImage* image = nullptr;
  if (resource != nullptr) {
    // The resource's reference is dropped as soon as its renderer image has been taken.
    if (FAILED(resource->GetRendererVectorImage(&image))) image = nullptr;
    resource->Release();
  } else {
    LogWarning("Failed to create vector scene node **" + name_ + "**. Vector data **" + dataName +
               "** is not loaded.");
  }
  // With no image the renderer would make nothing: the node stays without an instance.
  if (image == nullptr || g_module.renderer == nullptr) {
    ReleaseAndClear(image);
    return;
  }
  // A failed creation may leave a value in vectorInstance_, so it is cleared; the node then
  // behaves as one without data.
  if (FAILED(g_module.renderer->CreateVectorImageInstance3D(image, &vectorInstance_))) {
    ReleaseAndClear(vectorInstance_);
    LogWarning("Failed to create vector scene node **" + name_ + "**.");
  }
  // The local image reference is dropped whether or not the instance was made.
  image->Release();
  VectorSceneNode::UpdateTransform();
}

VectorSceneNode::~VectorSceneNode() {
  // The scene handle goes first, so the instance leaves the renderer scene before it is released.
  ReleaseAndClear(sceneHandle_);
  ReleaseAndClear(vectorInstance_);
}

void* VectorSceneNode::FindInterface(REFIID iid) {
  if (iid == IID_IVectorSceneNode) return static_cast<IVectorSceneNode*>(this);
  return SceneNode::FindInterface(iid);
}

HRESULT VectorSceneNode::RegisterInScene(bool add) {
  SceneNode::RegisterInScene(add);
  IRenderer::IScene* scene = Scene();
  // Nothing is added unless add is set and both the instance and the renderer scene exist; a
  // failed add leaves a null handle.
  if (add && vectorInstance_ != nullptr && scene != nullptr &&
      FAILED(scene->AddVectorImageInstance3D(vectorInstance_, &sceneHandle_)))
    sceneHandle_ = nullptr;
  return S_OK;
}

HRESULT VectorSceneNode::UpdateTransform() {
  HRESULT result = SceneNode::UpdateTransform();
  if (vectorInstance_ != nullptr) {
    float world4x3[12];
    // Results are summed: two S_OK values give 0 and S_OK, while for example S_OK plus 1 gives 1
    // and E_FAIL.
    result += vectorInstance_->SetTransform(world_.ToMatrix4x3(world4x3));
  }
  return result != S_OK ? E_FAIL : S_OK;
}

HRESULT VectorSceneNode::GetRendererInstance(IRenderer::IInstance** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (vectorInstance_ == nullptr) return E_FAIL;
  return vectorInstance_->QueryInterface(IID_IRenderer_IInstance, reinterpret_cast<void**>(out));
}

HRESULT VectorSceneNode::SetVisible(bool) { return 1; }
HRESULT VectorSceneNode::SetCulling(bool) { return 1; }
HRESULT VectorSceneNode::SetWireframe(bool) { return 1; }
HRESULT VectorSceneNode::SetFaceCull(int32_t) { return 1; }

}  // namespace KVR_Scenes
