// KVRSpriteEx: a sprite that answers the input events the 2D manager hands to its registered
// extended sprites: it tracks whether the cursor is over it, fires handler lists of the
// ControlEventType kinds 0 to 12 (kind 7 is never fired) and can be dragged. The cursor and its
// motion come from the plugin's input snapshot, which the manager fills before the walk.
#pragma once

#include <CDelegateList1.h>
#include <IKVRSpriteEx.h>

#include "KVRSprite.h"

namespace KVR_Scenes {

class KVRSpriteEx : public KVRSprite, public virtual IKVRSpriteEx {
 public:
  static constexpr uint32_t kHandlerKinds = 13;

  explicit KVRSpriteEx(const char* name);

  HRESULT SetDraggable(bool draggable) override;
  HRESULT AddHandler(uint32_t type, ControlHandler handler) override;
  HRESULT RemoveHandler(uint32_t type, ControlHandler handler) override;
  HRESULT OnKeyDown(IKeyEvent* event) override;
  HRESULT OnKeyUp(IKeyEvent* event) override;
  HRESULT OnKeyPress(IKeyEvent* event) override;
  HRESULT OnMouseMove(IMouseEvent* event) override;
  HRESULT OnMouseDown(IMouseEvent* event) override;
  HRESULT OnMouseUp(IMouseEvent* event) override;
  HRESULT OnMousePress(IMouseEvent* event) override;
  HRESULT OnMouseWheel(IMouseEvent* event) override;

  HRESULT CopyFrom(IObject2D* source) override;
  HRESULT Clone(const char* name) override;

  IKVRSpriteEx* AsSpriteEx() { return this; }

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  // Invokes one list with the event, its sender set to this sprite first.
  void Fire(uint32_t type, IInputEvent* event);

  bool hover_ = false;
  bool dragging_ = false;
  bool pressed_ = false;
  bool draggable_ = false;
  CDelegateList1 handlers_[kHandlerKinds];
};

}  // namespace KVR_Scenes
