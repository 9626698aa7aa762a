// The 2D object tree of the scenes plugin: every 2D object (sprites, extended sprites, particle
// emitters, the 2D manager at the root) answers IObject2D; children and collisions are walked
// through snapshot iterators. Positions are integer pixels relative to the parent; shapes are a
// rectangle or a circle relative to the position.
//
// Results: 0 on success; flag queries write the flag and return 0 when it is set, 1 when it is
// clear; 1 also means nothing was done (already attached, not attached); E_FAIL a missing
// argument or a missing parent. Identity in the tree is the name id.
//
// The interfaces that extend IObject2D (IKVRSprite, IKVRSpriteEx, IEmitter2D, IManager2D) derive
// from it virtually, so one implementation of these slots serves the whole family. Convert
// between them implicitly, with static_cast or by QueryInterface; never by reinterpret_cast.
#pragma once

#include <IKVRObject.h>
#include <KVRMath.h>

inline constexpr IID IID_IObject2D = {0x2761779A, 0x3B96, 0x4D3B, {0xA8, 0xDA, 0x5F, 0xA8, 0x73, 0x14, 0x57, 0xC3}};
inline constexpr IID IID_IObject2DIterator = {
    0x6B663BA4, 0x428E, 0x410C, {0xB7, 0x33, 0x03, 0x2F, 0xC0, 0x08, 0x71, 0x15}};

struct IObject2DIterator;

struct IObject2D : public IKVRObject {
  virtual HRESULT SetVisible(bool visible) = 0;
  virtual HRESULT IsVisible(bool* out) = 0;
  virtual HRESULT SetPosition(const KVR_Scenes::Point* position) = 0;
  virtual HRESULT SetPositionXY(int x, int y) = 0;
  virtual HRESULT GetAbsolutePosition(KVR_Scenes::Point* out) = 0;
  virtual HRESULT GetPosition(KVR_Scenes::Point* out) = 0;
  // Moves the child here from any other parent; refused for this node and its ancestors.
  virtual HRESULT Attach(IObject2D* child) = 0;
  virtual HRESULT Detach(IObject2D* child) = 0;
  virtual HRESULT DetachAll() = 0;
  virtual HRESULT DetachFromParent() = 0;
  // Stores the parent (no reference) and registers the object with the 2D manager, or
  // unregisters it for null. Called by the tree operations; it moves nothing between lists.
  virtual HRESULT SetParent(IObject2D* parent) = 0;
  virtual HRESULT GetParent(IObject2D** out) = 0;  // a new reference
  virtual HRESULT GetChildCount(int* out) = 0;
  virtual HRESULT GetChildIterator(IObject2DIterator** out) = 0;
  virtual HRESULT SetZOrder(unsigned z) = 0;
  // The child's new index from 0; at or past the last index it goes last.
  virtual HRESULT SetChildZOrder(IObject2D* child, unsigned z) = 0;
  // 0 when the order is now reversed, 1 when it is now normal.
  virtual HRESULT ToggleReversedOrder() = 0;
  virtual HRESULT IsReversedOrder(bool* out) = 0;
  virtual HRESULT MoveChildToEnd(IObject2D* child) = 0;    // updated and drawn last
  virtual HRESULT MoveChildToStart(IObject2D* child) = 0;  // updated and drawn first
  // A null clip draws unclipped; right and bottom of the clip are exclusive.
  virtual HRESULT Draw(const KVR_Scenes::Rect* clip) = 0;
  virtual HRESULT Update(float dt) = 0;
  virtual HRESULT UpdateTransform() = 0;
  virtual HRESULT SetCollidable(bool collidable) = 0;
  virtual HRESULT IsCollidable(bool* out) = 0;
  virtual HRESULT SetRectShape(const KVR_Scenes::Rect* rect) = 0;
  virtual HRESULT GetRect(KVR_Scenes::Rect* out) = 0;  // absolute
  virtual HRESULT SetCircleShape(const KVR_Scenes::Point* centre, float radius) = 0;
  virtual HRESULT GetCircle(KVR_Scenes::Point* centre, float* radius) = 0;  // absolute
  virtual HRESULT GetShapeType(int* out) = 0;                               // 0 rectangle, 1 circle
  // Tests this object against the whole tree; the overlaps found join its collisions.
  virtual HRESULT Collide(bool* out) = 0;
  // Tests `other` against this node's subtree; 1 when `other` is this node or lies below it.
  virtual HRESULT CollideWith(IObject2D* other, bool* out) = 0;
  virtual HRESULT AddCollision(IObject2D* object) = 0;
  // A snapshot of the collisions found so far; the list itself is emptied.
  virtual HRESULT GetCollisionIterator(IObject2DIterator** out) = 0;
  virtual HRESULT CopyFrom(IObject2D* source) = 0;
  // Makes this object a copy of the registered one of that name; creates nothing.
  virtual HRESULT Clone(const char* name) = 0;
  // Detaches the object unless something beyond its creator, parent and registry holds it.
  virtual HRESULT Free() = 0;
};

// A snapshot of a list of 2D objects with a cursor: GetCurrent, then Next until Next returns 1.
struct IObject2DIterator : public IKVRObject {
  // 1 when the cursor is now (or already was) past the last entry.
  virtual HRESULT Next() = 0;
  // 1 when the cursor is now (or already was) on the first entry.
  virtual HRESULT Prev() = 0;
  virtual HRESULT GetCount(int* out) = 0;
  // A new reference, or 1 and null past the end.
  virtual HRESULT GetCurrent(IObject2D** out) = 0;
};
