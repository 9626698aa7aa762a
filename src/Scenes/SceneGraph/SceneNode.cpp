/*
 * Implements the node behaviour every scene node kind shares. Construction joins the manager's
 * context and builds the first transform; teardown detaches and releases the children, drops the
 * renderer interfaces and leaves the context. The transform setters store position, rotation or
 * scale and call UpdateTransform, which rebuilds the local and world matrices, pushes the world
 * matrix to the instance and repeats down the subtree. AttachChild, DetachChild and SetParent keep
 * parent pointers and kind-list membership in step, and a node is registered in the renderer scene
 * when it first enters its kind list. Render options go to the node's instance and then to every
 * child.
 */
#include "SceneNode.h"

#include <cmath>

#include "../module.h"
#include "SceneNodeIterator.h"

namespace KVR_Scenes {

namespace {

// One full turn as a float; WrapAngle adds or subtracts it to bring an angle into range.
constexpr float kTwoPi = 6.2831855f;

// Brings an angle into 0..2pi by whole turns; exactly 2pi stays. Huge magnitudes are reduced by
// fmod first, so the loops end; non-finite angles are kept as given.
float WrapAngle(float angle) {
  // Adding a turn to an infinity or NaN never changes it, so without this return the loops below
  // would never end.
  if (!std::isfinite(angle)) return angle;
  // Example: 1000.0 exceeds 64 turns (about 402.1), so fmod removes 159 whole turns and leaves
  // about 0.97; fmod keeps the sign, so a negative result needs at most one pass of the next loop.
  if (std::fabs(angle) > 64.0f * kTwoPi) angle = static_cast<float>(std::fmod(angle, kTwoPi));
  while (angle < 0.0f) angle += kTwoPi;
  while (angle > kTwoPi) angle -= kTwoPi;
  return angle;
}

// An interface of the object by QueryInterface (with its reference), or null.
template <class Interface>
Interface* Query(IUnknown* object, REFIID iid) {
  Interface* found = nullptr;
  // A failed query yields null whatever it left in found, so callers test only the pointer.
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&found)))) return nullptr;
  return found;
}

}  // namespace

// Join links the node into the context's chain of live nodes, and the reference keeps the context
// alive until the destructor leaves it.
SceneNode::SceneNode(const char* name, SceneContext* context, int32_t type) : KVRObject(name, type), context_(context) {
  if (context_ != nullptr) {
    context_->AddRef();
    context_->Join(this);
  }
  Matrix4::Identity(world_);
  Matrix4::Identity(local_);
  // There is no parent or instance yet, so this only makes world equal to local for the default
  // position, rotation and scale.
  SceneNode::UpdateTransform();
}

SceneNode::~SceneNode() {
  // Each child is detached (parent cleared, its kind-list entry dropped) before it is released.
  for (ISceneNode* child : children_.TakeAll()) {
    // SetParent(nullptr) takes the child out of its kind list before this node's reference goes.
    child->SetParent(nullptr);
    child->Release();
  }
  ReleaseAndClear(sceneHandle_);
  ReleaseAndClear(options_.transform);
  ReleaseAndClear(options_.visible);
  ReleaseAndClear(options_.culling);
  ReleaseAndClear(options_.fill);
  ReleaseAndClear(options_.faceCull);
  ReleaseAndClear(instance_);
  // Leave unlinks the node from the context's chain; it comes after the children are gone and the
  // renderer objects are released.
  if (context_ != nullptr) {
    context_->Leave(this);
    context_->Release();
  }
}

void* SceneNode::FindInterface(REFIID iid) {
  ISceneNode* self = this;
  // All three ids resolve to the same ISceneNode base; derived classes add their ids and fall back
  // here.
  if (iid == IID_IUnknown) return static_cast<IUnknown*>(self);
  if (iid == IID_IKVRObject) return static_cast<IKVRObject*>(self);
  if (iid == IID_ISceneNode) return self;
  return nullptr;
}

HRESULT SceneNode::QueryInterface(REFIID iid, void** out) { return HandOutInterface(this, FindInterface(iid), out); }

ULONG SceneNode::AddRef() { return CountUp(); }

ULONG SceneNode::Release() {
  const ULONG count = CountDown();
  // The object is deleted once the count reaches zero, so a caller must not touch it after its
  // last Release.
  if (count == 0) delete this;
  return count;
}

void SceneNode::SetInstance(IRenderer::IInstance* instance) {
  instance_ = instance;
  if (instance == nullptr) return;
  // Each query adds its own reference; an option the instance lacks stays null, and the matching
  // SetOption call then reports E_FAIL.
  options_.transform = Query<IRenderer::IInstanceTransform>(instance, IID_IRenderer_IInstanceTransform);
  options_.visible = Query<IRenderer::IInstanceVisible>(instance, IID_IRenderer_IInstanceVisible);
  options_.culling = Query<IRenderer::IInstanceCulling>(instance, IID_IRenderer_IInstanceCulling);
  options_.fill = Query<IRenderer::IInstanceFill>(instance, IID_IRenderer_IInstanceFill);
  options_.faceCull = Query<IRenderer::IInstanceFaceCull>(instance, IID_IRenderer_IInstanceFaceCull);
}

NodeList* SceneNode::KindList() const {
  SceneNodeLists* lists = Lists();
  if (lists == nullptr) return nullptr;
  // All three camera kinds share the cameras list; a plain scene node and the manager get no list,
  // so SetParent does no list work for them.
  switch (type_) {
    case OBJECT_TYPE_EMITTER_3D_NODE: return &lists->emitters;
    case OBJECT_TYPE_VECTOR_NODE: return &lists->vectors;
    case OBJECT_TYPE_MESH_NODE: return &lists->meshes;
    case OBJECT_TYPE_CAMERA:
    case OBJECT_TYPE_FP_CAMERA:
    case OBJECT_TYPE_MODEL_VIEW_CAMERA: return &lists->cameras;
    case OBJECT_TYPE_LIGHT_NODE: return &lists->lights;
    default: return nullptr;
  }
}

HRESULT SceneNode::GetBoundingBox(BoundingBox* out) {
  if (out == nullptr) return E_FAIL;
  *out = BoundingBox();
  return S_OK;
}

HRESULT SceneNode::GetOwnBoundingBox(BoundingBox* out) {
  if (out == nullptr) return E_FAIL;
  *out = BoundingBox();
  return S_OK;
}

HRESULT SceneNode::GetWorldMatrix(Matrix4* out) {
  if (out == nullptr) return E_FAIL;
  *out = world_;
  return S_OK;
}

HRESULT SceneNode::GetLocalMatrix(Matrix4* out) {
  if (out == nullptr) return E_FAIL;
  *out = local_;
  return S_OK;
}

HRESULT SceneNode::SetFromMatrix(const Matrix4* matrix) {
  if (matrix == nullptr) return E_FAIL;
  // Position is read from row 3 and rotation from the matrix's Euler angles; scale_ keeps its
  // current value.
  position_.Set(matrix->At(3, 0), matrix->At(3, 1), matrix->At(3, 2), 1.0f);
  matrix->GetEulerAngles(rotation_);
  return UpdateTransform();
}

HRESULT SceneNode::SetUniformScale(float scale) {
  scale_.Set(scale, scale, scale, 1.0f);
  return UpdateTransform();
}

HRESULT SceneNode::SetScale(const Vector4* scale) {
  if (scale == nullptr) return E_FAIL;
  scale_ = *scale;
  return UpdateTransform();
}

HRESULT SceneNode::GetScale(Vector4* out) {
  if (out == nullptr) return E_FAIL;
  *out = scale_;
  return S_OK;
}

HRESULT SceneNode::SetPosition(const Vector4* position) {
  if (position == nullptr) return E_FAIL;
  position_ = *position;
  return UpdateTransform();
}

HRESULT SceneNode::GetPosition(Vector4* out) {
  if (out == nullptr) return E_FAIL;
  *out = position_;
  return S_OK;
}

HRESULT SceneNode::GetWorldPosition(Vector4* out) {
  if (out == nullptr) return E_FAIL;
  out->Set(world_.At(3, 0), world_.At(3, 1), world_.At(3, 2), 1.0f);
  return S_OK;
}

HRESULT SceneNode::SetRotation(const Vector4* angles) {
  if (angles == nullptr) return E_FAIL;
  rotation_ = *angles;
  // Only x and y are wrapped; z is stored as given. Example: y = -1.0 becomes about 5.283.
  rotation_.x = WrapAngle(rotation_.x);
  rotation_.y = WrapAngle(rotation_.y);
  return UpdateTransform();
}

HRESULT SceneNode::GetRotation(Vector4* out) {
  if (out == nullptr) return E_FAIL;
  *out = rotation_;
  return S_OK;
}

template <class Apply, class Recurse>
HRESULT SceneNode::SetOption(bool hasOption, Apply apply, Recurse recurse) {
  if (instance_ == nullptr) return E_FAIL;
  // A missing option still lets the children be tried; the result is E_FAIL if this node or any
  // child failed. Children are walked over a snapshot.
  bool failed = !hasOption || apply() != S_OK;
  for (ISceneNode* child : children_.Snapshot())
    if (recurse(child) != S_OK) failed = true;
  return failed ? E_FAIL : S_OK;
}

HRESULT SceneNode::SetVisible(bool visible) {
  return SetOption(
      options_.visible != nullptr, [&] { return options_.visible->SetVisible(visible); },
      [&](ISceneNode* child) { return child->SetVisible(visible); });
}

HRESULT SceneNode::SetCulling(bool culling) {
  return SetOption(
      options_.culling != nullptr, [&] { return options_.culling->SetCulling(culling); },
      [&](ISceneNode* child) { return child->SetCulling(culling); });
}

HRESULT SceneNode::SetWireframe(bool wireframe) {
  return SetOption(
      options_.fill != nullptr, [&] { return options_.fill->SetWireframe(wireframe); },
      [&](ISceneNode* child) { return child->SetWireframe(wireframe); });
}

HRESULT SceneNode::SetFaceCull(int32_t mode) {
  return SetOption(
      options_.faceCull != nullptr, [&] { return options_.faceCull->SetFaceCull(mode); },
      [&](ISceneNode* child) { return child->SetFaceCull(mode); });
}

HRESULT SceneNode::SetCastShadow(bool cast) {
  // Without an instance this returns 1 rather than E_FAIL, so FAILED() does not treat it as an
  // error.
  if (instance_ == nullptr) return 1;
  return instance_->SetCastShadow(cast);
}

HRESULT SceneNode::GetChildIterator(ISceneNodeIterator** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  // A node with no children gives E_FAIL and leaves *out null.
  if (children_.Empty()) return E_FAIL;
  SceneNodeIterator* iterator = new SceneNodeIterator(this);
  // The query adds the caller's reference, and the next line drops the creation reference, so the
  // caller ends up holding the only one.
  const HRESULT result = iterator->QueryInterface(IID_ISceneNodeIterator, reinterpret_cast<void**>(out));
  iterator->Release();
  return result;
}

bool SceneNode::IsSelfOrAncestor(ISceneNode* node) {
  // The nodes themselves: a node of another tree may bear an ancestor's name.
  if (node == static_cast<ISceneNode*>(this)) return true;
  // Parents hold their children, so the chain stays alive while it is walked.
  for (ISceneNode* ancestor = parent_; ancestor != nullptr;) {
    if (ancestor == node) return true;
    SceneNode* own = dynamic_cast<SceneNode*>(ancestor);
    // The walk stops at the first parent that is not a SceneNode, because only a SceneNode exposes
    // parent_ here.
    if (own == nullptr) break;
    ancestor = own->parent_;
  }
  return false;
}

HRESULT SceneNode::AttachChild(ISceneNode* child) {
  if (child == nullptr) return E_FAIL;
  if (IsSelfOrAncestor(child)) {
    LogWarning("Node " + NameOf(child) + " cannot be attached below itself.");
    return E_FAIL;
  }
  ISceneNode* parent = nullptr;
  // GetParent hands out a reference; it is dropped at once because only whether a parent exists
  // matters.
  if (child->GetParent(&parent) == S_OK && parent != nullptr) parent->Release();
  // A child that already has a parent, or whose id is already among the children, gives 1 and is
  // left as it was.
  if (parent != nullptr || !children_.Add(child, IdOf(child), dynamic_cast<SceneNode*>(child))) {
    LogWarning("Node " + NameOf(child) + " is already attached.");
    return 1;
  }
  // The child goes into the list first; SetParent then puts it in its kind list and the scene, and
  // the transform is rebuilt in the new frame.
  child->SetParent(this);
  child->UpdateTransform();
  return S_OK;
}

HRESULT SceneNode::DetachChild(ISceneNode* child) {
  if (child == nullptr) return E_FAIL;
  ISceneNode* stored = children_.Take(IdOf(child));
  // A node that is not a child gives 1.
  if (stored == nullptr) return 1;
  // The list's reference is held until the child is done with.
  stored->SetParent(nullptr);
  stored->UpdateTransform();
  stored->Release();
  return S_OK;
}

HRESULT SceneNode::DetachAll() {
  for (ISceneNode* child : children_.TakeAll()) {
    child->SetParent(nullptr);
    child->Release();
  }
  return S_OK;
}

HRESULT SceneNode::DetachFromParent() {
  if (parent_ == nullptr) return E_FAIL;
  // The parent's list may hold the last reference to this node.
  AddRef();
  parent_->DetachChild(this);
  UpdateTransform();
  Release();
  return S_OK;
}

HRESULT SceneNode::SetParent(ISceneNode* parent) {
  parent_ = parent;
  // parentNode_ is set only for our own nodes, so ParentFrame can use the parent's cached rotation
  // instead of querying it.
  parentNode_ = dynamic_cast<SceneNode*>(parent);
  NodeList* list = KindList();
  if (list == nullptr) return S_OK;
  if (parent != nullptr) {
    // Add succeeds only for a node not already listed, so a node already in its kind list is not
    // registered in the scene again.
    if (list->Add(this, id_)) RegisterInScene(true);
    return S_OK;
  }
  if (ISceneNode* entry = list->Take(id_, this)) entry->Release();
  return S_OK;
}

HRESULT SceneNode::GetParent(ISceneNode** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (parent_ == nullptr) return E_FAIL;
  return parent_->QueryInterface(IID_ISceneNode, reinterpret_cast<void**>(out));
}

HRESULT SceneNode::RegisterInScene(bool add) {
  // The old handle is always dropped first, so add = false removes the membership and add = true
  // replaces it.
  ReleaseAndClear(sceneHandle_);
  IRenderer::IScene* scene = Scene();
  if (add && instance_ != nullptr && scene != nullptr) {
    // A failed add leaves the node without a handle; GetSceneHandle then gives E_FAIL.
    if (FAILED(scene->AddInstance(instance_, &sceneHandle_))) sceneHandle_ = nullptr;
  }
  return S_OK;
}

HRESULT SceneNode::Update(float dt) {
  (void)dt;
  return S_OK;
}

const Matrix4& SceneNode::OwnRotation() {
  // The cache is keyed on exact x, y and z values; w is ignored.
  if (!rotationBuilt_ || rotationFor_.x != rotation_.x || rotationFor_.y != rotation_.y ||
      rotationFor_.z != rotation_.z) {
    Matrix4::RotationEuler(rotationMatrix_, rotation_.x, rotation_.y, rotation_.z);
    rotationFor_ = rotation_;
    rotationBuilt_ = true;
  }
  return rotationMatrix_;
}

const Matrix4* SceneNode::ParentFrame(Vector4& position, Matrix4& scratch) {
  if (parent_ == nullptr) return nullptr;
  if (parentNode_ != nullptr) {
    parentNode_->GetWorldPosition(&position);
    return &parentNode_->OwnRotation();
  }
  Vector4 angles;
  parent_->GetWorldPosition(&position);
  parent_->GetRotation(&angles);
  // A parent that is not one of ours has no cache, so its rotation is rebuilt into scratch on
  // every call.
  return &Matrix4::RotationEuler(scratch, angles.x, angles.y, angles.z);
}

void SceneNode::WorldRotation(Matrix4& out) {
  Vector4 parentPosition;
  Matrix4 scratch;
  const Matrix4* parentRotation = ParentFrame(parentPosition, scratch);
  if (parentRotation != nullptr) {
    Matrix4::Multiply(out, OwnRotation(), *parentRotation);
  } else {
    out = OwnRotation();
  }
}

HRESULT SceneNode::UpdateTransform() {
  Matrix4 scaling;
  // local = scaling × own rotation, with the position then written into the translation row.
  Matrix4::Multiply(local_, Matrix4::Scaling(scaling, scale_), OwnRotation());
  local_.At(3, 0) = position_.x, local_.At(3, 1) = position_.y, local_.At(3, 2) = position_.z;
  Vector4 parentPosition;
  Matrix4 scratch, translation;
  if (const Matrix4* parentRotation = ParentFrame(parentPosition, scratch)) {
    // The world matrix uses only the parent's world position and the rotation of the parent's own
    // angles; the parent's scale and its ancestors' rotations are not applied.
    Matrix4::Multiply(world_, local_, *parentRotation);
    world_.MultiplyInPlace(Matrix4::Translation(translation, parentPosition));
  } else {
    world_ = local_;
  }
  if (options_.transform != nullptr) {
    float world4x3[12];
    options_.transform->SetTransform(world_.ToMatrix4x3(world4x3));
  }
  // Each upcoming child's fields are prefetched while the current child updates, and the update
  // then repeats down its subtree.
  children_.ForEachFetchingAhead([](SceneNode* ahead) { ahead->Prefetch(); },
                                  [](ISceneNode* child) { child->UpdateTransform(); });
  return S_OK;
}

HRESULT SceneNode::GetRendererInstance(IRenderer::IInstance** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (instance_ == nullptr) return E_FAIL;
  // The caller receives its own reference through QueryInterface.
  return instance_->QueryInterface(IID_IRenderer_IInstance, reinterpret_cast<void**>(out));
}

HRESULT SceneNode::GetSceneHandle(IUnknown** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (sceneHandle_ == nullptr) return E_FAIL;
  return sceneHandle_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
