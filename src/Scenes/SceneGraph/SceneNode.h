// SceneNode: a node of a 3D scene and the implementation of ISceneNode shared by every node kind
// (the scene manager, mesh and light nodes, cameras). A parent holds one reference on each child
// and a kind list one on each registered node; a child holds none on its parent, so a subtree
// goes when its last holder lets go. A node keeps its renderer instance and the instance's five
// option interfaces (queried once), and the handle of its membership in the renderer scene.
// Used from the core's thread only.
//
// Derived classes inherit ISceneNode's slots from here (their interfaces extend ISceneNode
// virtually) and add their own interface ids in FindInterface.
#pragma once

#include <ISceneNode.h>

#include "../KVRObject.h"
#include "NodeList.h"
#include "SceneContext.h"

namespace KVR_Scenes {

enum SceneObjectType : int32_t {
  OBJECT_TYPE_SCENE_NODE = 13,
  OBJECT_TYPE_EMITTER_3D_NODE = 14,
  OBJECT_TYPE_VECTOR_NODE = 15,
  OBJECT_TYPE_MESH_NODE = 17,
  OBJECT_TYPE_CAMERA = 18,
  OBJECT_TYPE_FP_CAMERA = 19,
  OBJECT_TYPE_MODEL_VIEW_CAMERA = 20,
  OBJECT_TYPE_LIGHT_NODE = 21,
  OBJECT_TYPE_SCENE_MANAGER = 22,
};

class SceneNode : public virtual ISceneNode, public KVRObject {
 public:
  // The context is that of the manager that makes the node (one reference), null for a manager.
  SceneNode(const char* name, SceneContext* context, int32_t type = OBJECT_TYPE_SCENE_NODE);
  ~SceneNode() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetName(char* buffer) override { return CopyNameTo(buffer); }
  HRESULT SetName(const char* name) override { return AssignName(name); }
  HRESULT GetID(int* out) override { return WriteID(out); }
  HRESULT GetType(int* out) override { return WriteType(out); }

  HRESULT GetBoundingBox(BoundingBox* out) override;
  HRESULT GetOwnBoundingBox(BoundingBox* out) override;
  HRESULT GetWorldMatrix(Matrix4* out) override;
  HRESULT GetLocalMatrix(Matrix4* out) override;
  HRESULT SetFromMatrix(const Matrix4* matrix) override;
  HRESULT SetUniformScale(float scale) override;
  HRESULT SetScale(const Vector4* scale) override;
  HRESULT GetScale(Vector4* out) override;
  HRESULT SetPosition(const Vector4* position) override;
  HRESULT GetPosition(Vector4* out) override;
  // Final: a child reads its SceneNode parent's world position and rotation directly.
  HRESULT GetWorldPosition(Vector4* out) final;
  HRESULT SetRotation(const Vector4* angles) override;
  HRESULT GetRotation(Vector4* out) final;
  HRESULT SetVisible(bool visible) override;
  HRESULT SetCulling(bool culling) override;
  HRESULT SetWireframe(bool wireframe) override;
  HRESULT SetFaceCull(int32_t mode) override;
  HRESULT SetCastShadow(bool cast) override;
  HRESULT GetChildIterator(ISceneNodeIterator** out) override;
  HRESULT AttachChild(ISceneNode* child) override;
  HRESULT DetachChild(ISceneNode* child) override;
  HRESULT DetachAll() override;
  HRESULT DetachFromParent() override;
  HRESULT SetParent(ISceneNode* parent) override;
  HRESULT GetParent(ISceneNode** out) override;
  HRESULT RegisterInScene(bool add) override;
  HRESULT Update(float dt) override;
  HRESULT UpdateTransform() override;
  HRESULT GetRendererInstance(IRenderer::IInstance** out) override;
  HRESULT GetSceneHandle(IUnknown** out) override;

  ISceneNode* AsSceneNode() { return this; }
  // Asks the cache for the node's fields ahead of a transform update.
  void Prefetch() const {
    for (size_t offset = 0; offset < sizeof(SceneNode); offset += 64)
      __builtin_prefetch(reinterpret_cast<const char*>(this) + offset);
  }
  const NodeList& Children() const { return children_; }
  // Called by the manager's teardown on a node that outlives it: drops what ties the node to
  // the plugin's resources; the node keeps its renderer objects until it is destroyed.
  virtual void CutLoose() {}

 protected:
  // The interface pointer answering iid (without a reference), or null.
  virtual void* FindInterface(REFIID iid);
  // Takes the caller's reference to the instance and queries its option interfaces once.
  void SetInstance(IRenderer::IInstance* instance);
  // The manager's kind lists and renderer scene, null without a live manager.
  SceneNodeLists* Lists() const { return context_ != nullptr ? context_->Lists() : nullptr; }
  IRenderer::IScene* Scene() const { return context_ != nullptr ? context_->Scene() : nullptr; }
  // The kind list of this node's ObjectType, or null.
  NodeList* KindList() const;

  SceneContext* context_;
  ISceneNode* parent_ = nullptr;
  SceneNode* parentNode_ = nullptr;  // the parent when it is one of ours, else null
  NodeList children_;
  IRenderer::IInstance* instance_ = nullptr;
  IUnknown* sceneHandle_ = nullptr;
  Matrix4 world_;
  Matrix4 local_;
  Vector4 rotation_{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 position_{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 scale_{1.0f, 1.0f, 1.0f, 1.0f};
  // The rotation matrix of rotationFor_, the angles it was last built from: a subtree turned
  // below a moving node recomputes no trigonometry for nodes whose own angles stayed.
  Matrix4 rotationMatrix_;
  Vector4 rotationFor_;
  bool rotationBuilt_ = false;

  // The neighbours in the context's chain of live nodes (SceneContext::Join, Leave).
  struct ContextLink {
    SceneNode* previous;
    SceneNode* next;
  };
  ContextLink contextLink_ = {nullptr, nullptr};
  friend class SceneContext;

  // The instance's option interfaces, each with its own reference.
  struct InstanceOptions {
    IRenderer::IInstanceTransform* transform = nullptr;
    IRenderer::IInstanceVisible* visible = nullptr;
    IRenderer::IInstanceCulling* culling = nullptr;
    IRenderer::IInstanceFill* fill = nullptr;
    IRenderer::IInstanceFaceCull* faceCull = nullptr;
  };
  InstanceOptions options_;

  // The rotation that turns the node in the world: its own angles, then its parent's.
  void WorldRotation(Matrix4& out);

 private:

  // The rotation matrix of the node's current angles.
  const Matrix4& OwnRotation();
  // The parent's world position and the rotation of its own angles, which place this node in
  // the world (scratch holds that rotation when the parent is not one of ours); null without one.
  const Matrix4* ParentFrame(Vector4& position, Matrix4& scratch);
  // True when `node` is this node or one of its ancestors.
  bool IsSelfOrAncestor(ISceneNode* node);
  // The render option on the instance, then on every child; E_FAIL without an instance.
  template <class Apply, class Recurse>
  HRESULT SetOption(bool hasOption, Apply apply, Recurse recurse);
};

}  // namespace KVR_Scenes
