// Object2D: a node of the 2D tree and the implementation of IObject2D shared by sprites,
// extended sprites, particle emitters and the 2D manager. A node holds one reference on each
// child and on each collision found; its parent holds none on it. Attaching a node registers it
// with the 2D manager, detaching unregisters it. The tree is used from the core's thread only.
//
// Derived classes inherit IObject2D's slots from here (their interfaces extend IObject2D
// virtually) and add their own interface ids in FindInterface.
#pragma once

#include <vector>

#include <IObject2D.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class Object2D : public virtual IObject2D, public KVRObject {
 public:
  Object2D(const char* name, int32_t type);
  ~Object2D() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetName(char* buffer) override { return CopyNameTo(buffer); }
  HRESULT SetName(const char* name) override { return AssignName(name); }
  HRESULT GetID(int* out) override { return WriteID(out); }
  HRESULT GetType(int* out) override { return WriteType(out); }

  HRESULT SetVisible(bool visible) override;
  HRESULT IsVisible(bool* out) override;
  HRESULT SetPosition(const Point* position) override;
  HRESULT SetPositionXY(int x, int y) override;
  HRESULT GetAbsolutePosition(Point* out) override;
  HRESULT GetPosition(Point* out) override;
  HRESULT Attach(IObject2D* child) override;
  HRESULT Detach(IObject2D* child) override;
  HRESULT DetachAll() override;
  HRESULT DetachFromParent() override;
  HRESULT SetParent(IObject2D* parent) override;
  HRESULT GetParent(IObject2D** out) override;
  HRESULT GetChildCount(int* out) override;
  HRESULT GetChildIterator(IObject2DIterator** out) override;
  HRESULT SetZOrder(unsigned z) override;
  HRESULT SetChildZOrder(IObject2D* child, unsigned z) override;
  HRESULT ToggleReversedOrder() override;
  HRESULT IsReversedOrder(bool* out) override;
  HRESULT MoveChildToEnd(IObject2D* child) override;
  HRESULT MoveChildToStart(IObject2D* child) override;
  HRESULT Draw(const Rect* clip) override;
  HRESULT Update(float dt) override;
  HRESULT UpdateTransform() override;
  HRESULT SetCollidable(bool collidable) override;
  HRESULT IsCollidable(bool* out) override;
  HRESULT SetRectShape(const Rect* rect) override;
  HRESULT GetRect(Rect* out) override;
  HRESULT SetCircleShape(const Point* centre, float radius) override;
  HRESULT GetCircle(Point* centre, float* radius) override;
  HRESULT GetShapeType(int* out) override;
  HRESULT Collide(bool* out) override;
  HRESULT CollideWith(IObject2D* other, bool* out) override;
  HRESULT AddCollision(IObject2D* object) override;
  HRESULT GetCollisionIterator(IObject2DIterator** out) override;
  HRESULT CopyFrom(IObject2D* source) override;
  HRESULT Clone(const char* name) override;
  HRESULT Free() override;

  IObject2D* AsObject2D() { return this; }
  // A reference held while input is handed round (the 2D manager's walks over its extended
  // sprites), so a handler may free its own sprite: Free does not count these.
  void HoldForInput() {
    ++inputHolds_;
    AddRef();
  }
  void UnholdForInput() {
    --inputHolds_;
    Release();
  }

 protected:
  // The interface pointer answering iid (without a reference), or null.
  virtual void* FindInterface(REFIID iid);
  // Updates the children in list order, or from the end when the order is reversed.
  void UpdateChildren(float dt);
  // Recomputes the absolute rectangle and circle from the relative ones.
  void UpdateAbsoluteShapes();

  uint8_t shapeSet_ = 0;
  IObject2D* parent_ = nullptr;
  std::vector<IObject2D*> children_;
  Point absolutePosition_{0, 0};
  Point position_{0, 0};
  uint8_t visible_ = 1;
  uint8_t reversedOrder_ = 0;
  uint8_t collidable_ = 0;
  int32_t shapeType_ = 0;  // 0 rectangle, 1 circle
  Rect rect_{0, 0, 0, 0};
  Rect absoluteRect_{0, 0, 0, 0};
  Circle circle_{Point(0, 0), 0.0f};
  Circle absoluteCircle_{Point(0, 0), 0.0f};
  std::vector<IObject2D*> collisions_;
  int32_t inputHolds_ = 0;

 private:
  // Index of the child with this object's name id, or -1.
  int FindChild(IObject2D* child) const;
  // True when `object` is this node or one of its ancestors.
  bool IsSelfOrAncestor(IObject2D* object);
  HRESULT HandOutIterator(const std::vector<IObject2D*>& entries, IObject2DIterator** out);
  HRESULT MoveChildTo(IObject2D* child, bool toEnd);
};

}  // namespace KVR_Scenes
