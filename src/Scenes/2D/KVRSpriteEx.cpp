/*
 * Implements the extended sprite's input handling. Each On* method returns 1 without firing while
 * the sprite is hidden or its gesture precondition fails, and otherwise fires the handler list for
 * its event kind. OnMouseMove keeps hover_ from a hit test on the snapshot cursor. The flags
 * chain: a down needs hover_, an up needs pressed_ from an earlier down, and dragging_ set on the
 * down moves the sprite on each move until the up.
 */
#include "KVRSpriteEx.h"

#include "../InputSnapshot.h"
#include "../handler_lists.h"
#include "../module.h"
#include "Manager2D.h"

namespace KVR_Scenes {

// Starts animated at one frame per unit and looping, where a plain sprite starts with speed 0.
KVRSpriteEx::KVRSpriteEx(const char* name) : KVRSprite(name, OBJECT_TYPE_SPRITE_EX) {
  SetAnimationSpeed(1.0f);
  SetLoop(true);
}

void* KVRSpriteEx::FindInterface(REFIID iid) {
  if (iid == IID_IKVRSpriteEx) return AsSpriteEx();
  return KVRSprite::FindInterface(iid);
}

HRESULT KVRSpriteEx::SetDraggable(bool draggable) {
  draggable_ = draggable;
  return S_OK;
}

// Kinds of 13 and above are ignored and still report success.
HRESULT KVRSpriteEx::AddHandler(uint32_t type, ControlHandler handler) {
  if (type < kHandlerKinds) AddHandlerTo(handlers_[type], handler);
  return S_OK;
}

HRESULT KVRSpriteEx::RemoveHandler(uint32_t type, ControlHandler handler) {
  if (type < kHandlerKinds) RemoveHandlerFrom(handlers_[type], handler);
  return S_OK;
}

void KVRSpriteEx::Fire(uint32_t type, IInputEvent* event) {
  InvokeAsSender(handlers_[type], event, AsSpriteEx(), inputHolds_);
}

HRESULT KVRSpriteEx::OnKeyDown(IKeyEvent* event) {
  if (!visible_) return 1;
  Fire(CONTROL_EVENT_KEY_DOWN, event);
  return S_OK;
}

HRESULT KVRSpriteEx::OnKeyUp(IKeyEvent* event) {
  if (!visible_) return 1;
  Fire(CONTROL_EVENT_KEY_UP, event);
  return S_OK;
}

HRESULT KVRSpriteEx::OnKeyPress(IKeyEvent* event) {
  if (!visible_) return 1;
  Fire(CONTROL_EVENT_KEY_PRESS, event);
  return S_OK;
}

// Enter fires before the first move inside the sprite, and leave fires once when the cursor exits.
// A drag moves the sprite by the snapshot's dx/dy even after the cursor has left it.
HRESULT KVRSpriteEx::OnMouseMove(IMouseEvent* event) {
  if (!visible_) return 1;
  const MouseState& mouse = g_inputSnapshot.mouse;
  const bool wasHovered = hover_;
  const Point cursor(mouse.x, mouse.y);
  if (HitTest(&cursor)) {
    hover_ = true;
    if (!wasHovered) Fire(CONTROL_EVENT_MOUSE_ENTER, event);
    Fire(CONTROL_EVENT_MOUSE_MOVE, event);
  } else {
    hover_ = false;
    if (wasHovered) Fire(CONTROL_EVENT_MOUSE_LEAVE, event);
  }
  if (dragging_) {
    static_cast<IObject2D*>(this)->SetPositionXY(position_.x + mouse.dx, position_.y + mouse.dy);
    Fire(CONTROL_EVENT_MOVE, event);
  }
  return S_OK;
}

HRESULT KVRSpriteEx::OnMouseDown(IMouseEvent* event) {
  if (!hover_ || !visible_) return 1;
  Fire(CONTROL_EVENT_MOUSE_DOWN, event);
  // A drag starts only if the button is still held in the snapshot and dragging is enabled;
  // pressed_ is set either way.
  if (g_inputSnapshot.mouse.held && draggable_) dragging_ = true;
  pressed_ = true;
  return S_OK;
}

HRESULT KVRSpriteEx::OnMouseUp(IMouseEvent* event) {
  if (!pressed_ || !visible_) return 1;
  Fire(CONTROL_EVENT_MOUSE_UP, event);
  // Any up after a down on the sprite counts as a click, wherever the cursor is now.
  Fire(CONTROL_EVENT_CLICK, event);
  dragging_ = false;
  pressed_ = false;
  return S_OK;
}

HRESULT KVRSpriteEx::OnMousePress(IMouseEvent* event) {
  if (!hover_ || !pressed_ || !visible_) return 1;
  Fire(CONTROL_EVENT_MOUSE_PRESS, event);
  return S_OK;
}

HRESULT KVRSpriteEx::OnMouseWheel(IMouseEvent* event) {
  if (!hover_ || !visible_) return 1;
  Fire(CONTROL_EVENT_MOUSE_WHEEL, event);
  return S_OK;
}

// The sprite part is copied through the base. draggable_ comes only from a registered extended
// sprite, and handler lists and hover/press/drag state are not copied.
HRESULT KVRSpriteEx::CopyFrom(IObject2D* source) {
  const HRESULT result = KVRSprite::CopyFrom(source);
  if (source == nullptr) return result;
  int type = 0;
  source->GetType(&type);
  Manager2D* manager = Manager2D::Existing();
  if (type == OBJECT_TYPE_SPRITE_EX && manager != nullptr)
    if (auto* registered = dynamic_cast<KVRSpriteEx*>(manager->FindSpriteEx(IdOf(source))))
      draggable_ = registered->draggable_;
  return result;
}

HRESULT KVRSpriteEx::Clone(const char* name) {
  return CloneRegistered(name, &Manager2D::FindSpriteEx, "SpriteEx");
}

}  // namespace KVR_Scenes
