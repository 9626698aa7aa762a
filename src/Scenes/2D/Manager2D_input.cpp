// The 2D manager's share of the input: the events the GUI manager passes on, walked over the
// extended sprites registered at the start of the walk. The walk holds each for input, so a
// handler may attach, detach, free or destroy sprites meanwhile.
#include "../InputSnapshot.h"
#include "KVRSpriteEx.h"
#include "Manager2D.h"

namespace KVR_Scenes {

namespace {

class SpriteExSnapshot {
 public:
  explicit SpriteExSnapshot(const std::vector<KVRSprite*>& registry) {
    sprites_.reserve(registry.size());
    for (KVRSprite* sprite : registry)
      if (auto* extended = dynamic_cast<KVRSpriteEx*>(sprite)) {
        extended->HoldForInput();
        sprites_.push_back(extended);
      }
  }
  ~SpriteExSnapshot() {
    for (KVRSpriteEx* sprite : sprites_) sprite->UnholdForInput();
  }
  SpriteExSnapshot(const SpriteExSnapshot&) = delete;
  SpriteExSnapshot& operator=(const SpriteExSnapshot&) = delete;
  const std::vector<KVRSpriteEx*>& Sprites() const { return sprites_; }

 private:
  std::vector<KVRSpriteEx*> sprites_;
};

// Every sprite, or up to the first that takes the event (returns 0); that one, or null.
template <class Event>
KVRSpriteEx* Walk(const std::vector<KVRSprite*>& registry, Event* event, HRESULT (KVRSpriteEx::*handler)(Event*),
                  bool stopAtFirst, Manager2D* manager = nullptr) {
  const SpriteExSnapshot snapshot(registry);
  for (KVRSpriteEx* sprite : snapshot.Sprites()) {
    if ((sprite->*handler)(event) != S_OK || !stopAtFirst) continue;
    if (manager != nullptr) manager->MoveChildToStart(sprite->AsObject2D());
    return sprite;
  }
  return nullptr;
}

}  // namespace

HRESULT Manager2D::OnMouseWheel(IMouseEvent* event) {
  ReadMouseEvent(event);
  Walk(spritesEx_, event, &KVRSpriteEx::OnMouseWheel, true);
  return S_OK;
}

HRESULT Manager2D::OnMousePress(IMouseEvent* event) {
  ReadMouseEvent(event);
  Walk(spritesEx_, event, &KVRSpriteEx::OnMousePress, true);
  return S_OK;
}

HRESULT Manager2D::OnMouseDown(IMouseEvent* event) {
  ReadMouseEvent(event);
  // The sprite that takes a click comes to the start of the manager's children when asked to.
  Walk(spritesEx_, event, &KVRSpriteEx::OnMouseDown, true, bringToFrontOnClick_ ? this : nullptr);
  return S_OK;
}

HRESULT Manager2D::OnMouseUp(IMouseEvent* event) {
  ReadMouseEvent(event);
  Walk(spritesEx_, event, &KVRSpriteEx::OnMouseUp, false);
  return S_OK;
}

HRESULT Manager2D::OnMouseMove(IMouseEvent* event) {
  ReadMouseEvent(event);
  Walk(spritesEx_, event, &KVRSpriteEx::OnMouseMove, false);
  return S_OK;
}

HRESULT Manager2D::OnKeyPress(IKeyEvent* event) {
  ReadKeyEvent(event);
  Walk(spritesEx_, event, &KVRSpriteEx::OnKeyPress, false);
  return S_OK;
}

HRESULT Manager2D::OnKeyUp(IKeyEvent* event) {
  ReadKeyEvent(event);
  Walk(spritesEx_, event, &KVRSpriteEx::OnKeyUp, false);
  return S_OK;
}

HRESULT Manager2D::OnKeyDown(IKeyEvent* event) {
  ReadKeyEvent(event);
  Walk(spritesEx_, event, &KVRSpriteEx::OnKeyDown, false);
  return S_OK;
}

}  // namespace KVR_Scenes
