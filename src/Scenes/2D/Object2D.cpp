/*
 * Implements the 2D tree node. Attach and Detach keep one counted reference per child, while the
 * parent pointer is not counted. SetParent ties tree membership to the 2D manager's registry.
 * UpdateTransform pushes absolute positions down from each parent to its children. CollideWith
 * walks a subtree against one object and records each hit in that object's collision list, which
 * GetCollisionIterator then hands out and empties.
 */
#include "Object2D.h"

#include <algorithm>

#include "../module.h"
#include "Manager2D.h"
#include "Object2DIterator.h"

namespace KVR_Scenes {

Object2D::Object2D(const char* name, int32_t type) : KVRObject(name, type) {}

// DetachAll drops the children's references first; the collision list is swapped out before its
// releases, so the member is already empty while released objects are torn down.
Object2D::~Object2D() {
  DetachAll();
  std::vector<IObject2D*> collisions;
  collisions.swap(collisions_);
  for (IObject2D* object : collisions) object->Release();
}

// Every cast goes through the IObject2D view, so each interface resolves along one path through
// the virtual bases; no reference is added here.
void* Object2D::FindInterface(REFIID iid) {
  IObject2D* self = this;
  if (iid == IID_IUnknown) return static_cast<IUnknown*>(self);
  if (iid == IID_IKVRObject) return static_cast<IKVRObject*>(self);
  if (iid == IID_IObject2D) return self;
  return nullptr;
}

// Derived classes add interfaces by overriding FindInterface only; the reference counting and the
// out-pointer handling stay in HandOutInterface.
HRESULT Object2D::QueryInterface(REFIID iid, void** out) { return HandOutInterface(this, FindInterface(iid), out); }

ULONG Object2D::AddRef() { return CountUp(); }

// Deletes the object when the count reaches zero and returns the count after the decrement.
ULONG Object2D::Release() {
  const ULONG count = CountDown();
  if (count == 0) delete this;
  return count;
}

HRESULT Object2D::SetVisible(bool visible) {
  visible_ = visible ? 1 : 0;
  return S_OK;
}

// Flag queries: 0 when the flag is set, 1 when it is clear.
static HRESULT FlagQuery(uint8_t flag, bool* out) {
  if (out == nullptr) return E_FAIL;
  *out = flag != 0;
  return flag != 0 ? 0 : 1;
}

HRESULT Object2D::IsVisible(bool* out) { return FlagQuery(visible_, out); }

HRESULT Object2D::SetPosition(const Point* position) {
  if (position == nullptr) return E_FAIL;
  // Both position setters end in SetPositionXY, so each of them recomputes the absolute position
  // of this node and its whole subtree.
  return static_cast<IObject2D*>(this)->SetPositionXY(position->x, position->y);
}

HRESULT Object2D::SetPositionXY(int x, int y) {
  position_ = Point(x, y);
  return static_cast<IObject2D*>(this)->UpdateTransform();
}

HRESULT Object2D::GetAbsolutePosition(Point* out) {
  if (out == nullptr) return E_FAIL;
  *out = absolutePosition_;
  return S_OK;
}

HRESULT Object2D::GetPosition(Point* out) {
  if (out == nullptr) return E_FAIL;
  *out = position_;
  return S_OK;
}

// Matches children by name id, not by pointer: a different object with the same name id counts as
// attached, so Attach refuses it and Detach removes the stored one.
int Object2D::FindChild(IObject2D* child) const {
  const uint32_t id = IdOf(child);
  for (size_t i = 0; i < children_.size(); ++i)
    if (IdOf(children_[i]) == id) return static_cast<int>(i);
  return -1;
}

// Walks up the parent chain by name id. Attaching any node that answers true would create a cycle.
bool Object2D::IsSelfOrAncestor(IObject2D* object) {
  const uint32_t id = IdOf(object);
  if (id == id_) return true;
  // The manager is every tree's root: below anything it would close a cycle.
  if (Manager2D* manager = Manager2D::Existing(); manager != nullptr && object == manager->AsObject2D()) return true;
  // A tree is far shallower than this bound; it only keeps a corrupted chain from looping.
  IObject2D* node = parent_;
  for (int depth = 0; node != nullptr && depth < 1 << 20; ++depth) {
    if (IdOf(node) == id) return true;
    IObject2D* next = nullptr;
    node->GetParent(&next);
    if (next != nullptr) next->Release();  // the parent holds the node; no reference is kept
    node = next;
  }
  return false;
}

HRESULT Object2D::Attach(IObject2D* child) {
  if (child == nullptr) return E_FAIL;
  if (IsSelfOrAncestor(child)) {
    LogWarning("Failed to attach object **" + NameOf(child) + "** to **" + name_ + "** object.");
    // A return of 1 means refused, either as a cycle or as a duplicate name; the child is left
    // where it was.
    return 1;
  }
  if (FindChild(child) >= 0) {
    LogWarning("Object **" + NameOf(child) + "** is already attached to **" + name_ + "** object.");
    return 1;
  }
  // The child is stored and referenced before it leaves its old parent. That parent's Detach
  // releases its own reference, so with the steps reversed, a child held only by its old parent
  // would be destroyed mid-attach.
  children_.push_back(child);
  child->AddRef();
  child->DetachFromParent();
  // SetParent registers the child with the manager; UpdateTransform then adds this node's absolute
  // position to the child's.
  child->SetParent(this);
  child->UpdateTransform();
  return S_OK;
}

HRESULT Object2D::Detach(IObject2D* child) {
  if (child == nullptr) return E_FAIL;
  const int index = FindChild(child);
  if (index < 0) {
    LogWarning("Object **" + NameOf(child) + "** is not attached to **" + name_ + "** object.");
    return 1;
  }
  // The stored pointer is used from here on, because it may differ from the argument that merely
  // shares its name id.
  IObject2D* stored = children_[index];
  children_.erase(children_.begin() + index);
  // Clearing the parent before the release means unregistration and dropping collisions happen
  // while the child is still alive; its absolute position then equals its relative one.
  stored->SetParent(nullptr);
  stored->UpdateTransform();
  stored->Release();
  return S_OK;
}

HRESULT Object2D::DetachAll() {
  std::vector<IObject2D*> children;
  // The list is emptied before any child is released, so a child torn down during the loop finds
  // no entries here.
  children.swap(children_);
  for (IObject2D* child : children) {
    child->SetParent(nullptr);
    child->UpdateTransform();
    child->Release();
  }
  return S_OK;
}

HRESULT Object2D::DetachFromParent() {
  // A root has no parent to detach from and answers E_FAIL.
  if (parent_ == nullptr) return E_FAIL;
  return parent_->Detach(this);
}

HRESULT Object2D::SetParent(IObject2D* parent) {
  parent_ = parent;
  // Tree operations never make a manager: after the plugin closed there is none to register with.
  Manager2D* manager = Manager2D::Existing();
  if (parent != nullptr) {
    // Registration runs on every attach, including a move between parents; per the manager, the
    // first object of a name is the one kept.
    if (manager != nullptr) manager->Register(this);
    return S_OK;
  }
  if (manager != nullptr) manager->Unregister(this);
  // Out of the tree, kept collisions would only keep their objects (and maybe this one) alive.
  std::vector<IObject2D*> collisions;
  collisions.swap(collisions_);
  for (IObject2D* object : collisions) object->Release();
  return S_OK;
}

HRESULT Object2D::GetParent(IObject2D** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (parent_ == nullptr) return E_FAIL;
  // On success the caller receives a counted reference and must release it.
  return parent_->QueryInterface(IID_IObject2D, reinterpret_cast<void**>(out));
}

HRESULT Object2D::GetChildCount(int* out) {
  if (out == nullptr) return E_FAIL;
  *out = static_cast<int>(children_.size());
  return S_OK;
}

HRESULT Object2D::HandOutIterator(const std::vector<IObject2D*>& entries, IObject2DIterator** out) {
  Object2DIterator* iterator = new Object2DIterator(entries);
  // The reference from creation is dropped once QueryInterface has handed out the caller's.
  const HRESULT result = iterator->QueryInterface(IID_IObject2DIterator, reinterpret_cast<void**>(out));
  iterator->Release();
  return result;
}

HRESULT Object2D::GetChildIterator(IObject2DIterator** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  return HandOutIterator(children_, out);
}

HRESULT Object2D::SetZOrder(unsigned z) {
  if (parent_ == nullptr) return E_FAIL;
  return parent_->SetChildZOrder(this, z);
}

// z is the index the child takes after its removal, clamped to the end. For example, with [A,B,C],
// SetChildZOrder(A,5) removes A to give [B,C], then inserts at min(5,2)=2 to give [B,C,A].
HRESULT Object2D::SetChildZOrder(IObject2D* child, unsigned z) {
  if (child == nullptr) return E_FAIL;
  const int index = FindChild(child);
  if (index < 0) {
    LogWarning("Object2D: failed to perform set z order operation. Object **" + NameOf(child) +
               "** is not attached to **" + name_ + "** .");
    return 1;
  }
  IObject2D* stored = children_[index];
  children_.erase(children_.begin() + index);
  const size_t position = std::min<size_t>(z, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(position), stored);
  return S_OK;
}

HRESULT Object2D::ToggleReversedOrder() {
  reversedOrder_ = reversedOrder_ != 0 ? 0 : 1;
  // Same convention as FlagQuery: 0 when the order is now reversed, 1 when it is back to normal.
  return reversedOrder_ != 0 ? 0 : 1;
}

HRESULT Object2D::IsReversedOrder(bool* out) { return FlagQuery(reversedOrder_, out); }

HRESULT Object2D::MoveChildTo(IObject2D* child, bool toEnd) {
  if (child == nullptr) return E_FAIL;
  const int index = FindChild(child);
  if (index < 0) {
    LogWarning(std::string("Object2D: failed to perform ") + (toEnd ? "move to back" : "move to front") +
               " operation. Object **" + NameOf(child) + "** is not attached to **" + name_ + "** .");
    return 1;
  }
  // Rotating one element keeps the rest in order. For example, with [A,B,C], moving B to the end
  // gives [A,C,B], and moving it to the start gives [B,A,C].
  const auto entry = children_.begin() + index;
  if (toEnd)
    std::rotate(entry, entry + 1, children_.end());
  else
    std::rotate(children_.begin(), entry, entry + 1);
  return S_OK;
}

HRESULT Object2D::MoveChildToEnd(IObject2D* child) { return MoveChildTo(child, true); }

HRESULT Object2D::MoveChildToStart(IObject2D* child) { return MoveChildTo(child, false); }

// Draws nothing at this level.
HRESULT Object2D::Draw(const Rect* clip) {
  (void)clip;
  return S_OK;
}

void Object2D::UpdateChildren(float dt) {
  // By index, so a child that changes the list during its update cannot make the walk read
  // past its end.
  if (reversedOrder_ == 0) {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->Update(dt);
  } else {
    // The bound check skips indices that fell off the end. For example, with 3 children, if child
    // 2's update removes two children, index 1 is skipped and index 0 still updates.
    for (size_t i = children_.size(); i-- > 0;)
      if (i < children_.size()) children_[i]->Update(dt);
  }
}

HRESULT Object2D::Update(float dt) {
  // A hidden node updates none of its subtree.
  if (visible_ != 0) UpdateChildren(dt);
  return S_OK;
}

void Object2D::UpdateAbsoluteShapes() {
  Rect::OffsetCopy(absoluteRect_, rect_, absolutePosition_);
  absoluteCircle_ = circle_;
  absoluteCircle_.centre.Add(absolutePosition_);
}

HRESULT Object2D::UpdateTransform() {
  // The parent's absolute position is already current because the recursion runs top-down. For
  // example, a parent at (10,20) and a child at (5,5) give the child (15,25).
  absolutePosition_ = position_;
  if (parent_ != nullptr) {
    Point parentPosition(0, 0);
    parent_->GetAbsolutePosition(&parentPosition);
    absolutePosition_.Add(parentPosition);
  }
  UpdateAbsoluteShapes();
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateTransform();
  return S_OK;
}

HRESULT Object2D::SetCollidable(bool collidable) {
  collidable_ = collidable ? 1 : 0;
  return S_OK;
}

HRESULT Object2D::IsCollidable(bool* out) { return FlagQuery(collidable_, out); }

// The rectangle is stored relative to the position; shapeType_ 0 selects it for collisions.
HRESULT Object2D::SetRectShape(const Rect* rect) {
  if (rect == nullptr) return E_FAIL;
  shapeSet_ = 1;
  shapeType_ = 0;
  rect_ = *rect;
  UpdateAbsoluteShapes();
  return S_OK;
}

HRESULT Object2D::GetRect(Rect* out) {
  if (out == nullptr) return E_FAIL;
  *out = absoluteRect_;
  return S_OK;
}

HRESULT Object2D::SetCircleShape(const Point* centre, float radius) {
  if (centre == nullptr) return E_FAIL;
  shapeSet_ = 1;
  shapeType_ = 1;
  circle_ = Circle(*centre, radius);
  UpdateAbsoluteShapes();
  return S_OK;
}

HRESULT Object2D::GetCircle(Point* centre, float* radius) {
  if (centre == nullptr || radius == nullptr) return E_FAIL;
  *centre = absoluteCircle_.centre;
  *radius = absoluteCircle_.radius;
  return S_OK;
}

HRESULT Object2D::GetShapeType(int* out) {
  if (out == nullptr) return E_FAIL;
  *out = shapeType_;
  return S_OK;
}

// The result reflects collisions_ after the manager's pass, including hits from earlier calls that
// GetCollisionIterator or a detach has not yet cleared.
HRESULT Object2D::Collide(bool* out) {
  if (out == nullptr) return E_FAIL;
  *out = false;
  Manager2D* manager = Manager2D::Existing();
  if (visible_ != 0 && collidable_ != 0 && manager != nullptr) {
    manager->CollideWith(this, out);
    *out = !collisions_.empty();
  }
  return S_OK;
}

// Returns 1 when other is this node or lies in its subtree. Such a node skips its own overlap
// test, so no node collides with itself or its ancestors. For example, with root R, child C and
// other = C, C returns 1, so R skips its test and also returns 1.
HRESULT Object2D::CollideWith(IObject2D* other, bool* out) {
  if (out == nullptr) return E_FAIL;
  *out = false;
  if (other == nullptr) return E_FAIL;
  if (IdOf(other) == id_) return 1;
  bool below = false;
  for (size_t i = 0; i < children_.size(); ++i) {
    bool childOut = false;
    if (children_[i]->CollideWith(other, &childOut) == 1) below = true;
    if (childOut) *out = true;
  }
  // An invisible or non-collidable node still passes the test on to its children.
  if (visible_ != 0 && collidable_ != 0 && !below) {
    int otherType = 0;
    Rect otherRect(0, 0, 0, 0);
    Point otherCentre(0, 0);
    float otherRadius = 0.0f;
    other->GetShapeType(&otherType);
    other->GetRect(&otherRect);
    other->GetCircle(&otherCentre, &otherRadius);
    const Circle otherCircle(otherCentre, otherRadius);
    bool overlap;
    if (shapeType_ == 0)
      overlap = otherType == 0 ? otherRect.Intersects(absoluteRect_) : otherCircle.IntersectsRect(absoluteRect_);
    else
      overlap = otherType == 0 ? absoluteCircle_.IntersectsRect(otherRect) : absoluteCircle_.Intersects(otherCircle);
    if (overlap) {
      // The hit is recorded on the other object, which holds a reference to this node until the
      // hit is read or cleared.
      other->AddCollision(this);
      *out = true;
    }
  }
  return below ? 1 : 0;
}

// Duplicates are kept; each entry holds its own reference.
HRESULT Object2D::AddCollision(IObject2D* object) {
  if (object == nullptr) return E_FAIL;
  object->AddRef();
  collisions_.push_back(object);
  return S_OK;
}

HRESULT Object2D::GetCollisionIterator(IObject2DIterator** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  // The iterator takes its own references, then the list is emptied, so each hit is reported once
  // and an immediate second call gives an empty iterator.
  const HRESULT result = HandOutIterator(collisions_, out);
  std::vector<IObject2D*> collisions;
  collisions.swap(collisions_);
  for (IObject2D* object : collisions) object->Release();
  return result;
}

HRESULT Object2D::CopyFrom(IObject2D* source) {
  if (source == nullptr) return E_FAIL;
  source->GetPosition(&position_);
  static_cast<IObject2D*>(this)->UpdateTransform();
  bool flag = false;
  source->IsVisible(&flag);
  visible_ = flag ? 1 : 0;
  source->IsReversedOrder(&flag);
  reversedOrder_ = flag ? 1 : 0;
  source->IsCollidable(&flag);
  collidable_ = flag ? 1 : 0;
  source->GetShapeType(&shapeType_);
  Point sourcePosition(0, 0);
  source->GetAbsolutePosition(&sourcePosition);
  source->GetRect(&rect_);
  // Source shapes are read in absolute terms and made relative to the source's position. For
  // example, with the source at (10,10) and its circle centre at (12,15), the relative centre is
  // (2,5), which becomes (102,5) when this node sits at (100,0). Children and name are not copied.
  rect_.SubtractOffset(sourcePosition);
  float radius = 0.0f;
  source->GetCircle(&circle_.centre, &radius);
  circle_.radius = radius;
  circle_.centre.Sub(sourcePosition);
  UpdateAbsoluteShapes();
  return S_OK;
}

HRESULT Object2D::Clone(const char* name) {
  (void)name;
  return S_OK;
}

HRESULT Object2D::Free() {
  // The creator, the parent and the registry account for three.
  if (refCount_ - inputHolds_ <= 3) return static_cast<IObject2D*>(this)->DetachFromParent();
  // The object stays attached.
  LogError("Failed to free 2d object **" + name_ + "**. There is more than 3 references.");
  return E_FAIL;
}

}  // namespace KVR_Scenes
