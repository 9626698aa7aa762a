/*
 * Steps through the children of one scene node by index and hands out the child at the current
 * index. The iterator holds a reference on the node from construction to destruction. The index
 * starts before the first child, so Next must be called once before Get reads child 0. A cursor
 * saved across reads lets neighbouring reads avoid a fresh walk from the list head.
 */
#include "SceneNodeIterator.h"

#include <ISceneManager.h>

#include "SceneNode.h"

namespace KVR_Scenes {

namespace {

// The interface of an ObjectType code, or null.
const IID* InterfaceOfType(int32_t type) {
  switch (type) {
    case 0: return &IID_IKVRObject;
    case OBJECT_TYPE_SCENE_NODE: return &IID_ISceneNode;
    case OBJECT_TYPE_VECTOR_NODE: return &IID_IVectorSceneNode;
    case OBJECT_TYPE_MESH_NODE: return &IID_IMeshSceneNode;
    case OBJECT_TYPE_CAMERA: return &IID_ICameraSceneNode;
    case OBJECT_TYPE_FP_CAMERA: return &IID_IFPCameraSceneNode;
    case OBJECT_TYPE_LIGHT_NODE: return &IID_ILightSceneNode;
    case OBJECT_TYPE_SCENE_MANAGER: return &IID_ISceneManager;
    default: return nullptr;
  }
}

}  // namespace

SceneNodeIterator::SceneNodeIterator(SceneNode* node) : KVRObjectImpl("node_iter", OBJECT_TYPE_SCENE_NODE), node_(node) {
  // The node must be non-null; its reference is dropped in the destructor.
  node_->AddRef();
}

SceneNodeIterator::~SceneNodeIterator() { node_->Release(); }

HRESULT SceneNodeIterator::Next() {
  // Example with three children: starting at -1, Next gives 0, 1 and 2 with S_OK, then parks at 3
  // and answers 1.
  const int32_t count = static_cast<int32_t>(node_->Children().Size());
  if (count > 0 && ++position_ < count) return S_OK;
  // Parking at count means a later Prev lands on the last child. With no children the index
  // becomes 0.
  position_ = count;
  return 1;
}

HRESULT SceneNodeIterator::Prev() {
  // From 0, the decrement gives -1 and fails, so the index is clamped to 0 and Prev answers 1.
  if (!node_->Children().Empty() && --position_ >= 0) return S_OK;
  position_ = 0;
  return 1;
}

HRESULT SceneNodeIterator::Get(int32_t type, void** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  // The index is used as it stands, so before any Next it is -1.
  ISceneNode* child = node_->Children().At(position_, cursor_);
  const IID* iid = InterfaceOfType(type);
  // A type code outside the table fails like a missing child, with a null out.
  if (child == nullptr || iid == nullptr) return E_FAIL;
  return child->QueryInterface(*iid, out);
}

HRESULT SceneNodeIterator::GetObject(IKVRObject** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  // A negative index reads child 0, so GetObject works before the first Next.
  ISceneNode* child = node_->Children().At(position_ < 0 ? 0 : position_, cursor_);
  if (child == nullptr) return E_FAIL;
  return child->QueryInterface(IID_IKVRObject, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
