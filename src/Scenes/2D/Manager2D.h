// Manager2D: the root of the 2D tree and the plugin's single 2D manager, behind its singleton
// (PluginPostInit makes it, the factory's destructor destroys it). It creates named sprites and
// attaches them to itself, keeps a registry per kind (sprites, extended sprites, emitters) of
// every such object attached anywhere in the tree, and rebuilds each update one queue of sprite
// frames that Draw hands to the renderer in a single DrawSprites call. Uncounted: AddRef and
// Release answer 1.
//
// The queue holds a reference on every queued texture and its own copy of every pivot, so a
// sprite or texture that goes away between Update and Draw leaves nothing dangling.
#pragma once

#include <vector>

#include <IInputEvent.h>
#include <IManager2D.h>
#include <IRenderer.h>

#include "../Singleton.h"
#include "KVRSprite.h"
#include "Object2D.h"

namespace KVR_Scenes {

class Manager2D : public Object2D, public virtual IManager2D, public Singleton<Manager2D> {
 public:
  Manager2D();
  ~Manager2D() override;

  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetName(const char* name) override;

  HRESULT CreateSprite(const char* name, IKVRSprite** out) override;
  HRESULT GetSprite(const char* name, IKVRSprite** out) override;
  HRESULT CreateSpriteEx(const char* name, IKVRSpriteEx** out) override;
  HRESULT GetSpriteEx(const char* name, IKVRSpriteEx** out) override;
  HRESULT CreateParticleEmitter(const char* name, const char* resource, IEmitter2D** out) override;
  HRESULT GetParticleEmitter(const char* name, IEmitter2D** out) override;
  HRESULT RemoveFinishedEmitters() override;
  HRESULT SetOption51(bool value) override;
  HRESULT SetBringToFrontOnClick(bool value) override;
  HRESULT SetOption53(int value) override;
  HRESULT SetOption54(int value) override;

  HRESULT DetachFromParent() override;
  HRESULT SetParent(IObject2D* parent) override;
  HRESULT GetParent(IObject2D** out) override;
  HRESULT SetZOrder(unsigned z) override;
  HRESULT Draw(const Rect* clip) override;
  HRESULT Update(float dt) override;
  HRESULT SetCollidable(bool collidable) override;
  HRESULT SetRectShape(const Rect* rect) override;
  HRESULT SetCircleShape(const Point* centre, float radius) override;
  HRESULT Collide(bool* out) override;
  HRESULT CollideWith(IObject2D* other, bool* out) override;
  HRESULT AddCollision(IObject2D* object) override;
  HRESULT CopyFrom(IObject2D* source) override;
  HRESULT Clone(const char* name) override;
  HRESULT Free() override;

  // Called by SetParent of sprites (type 8), extended sprites (9) and emitters (11); other
  // types are not registered. Register keeps the first object of a name; Unregister removes
  // this very object only.
  void Register(Object2D* object);
  void Unregister(Object2D* object);
  // The registered object with this name id, or null.
  KVRSprite* FindSprite(uint32_t id);
  KVRSprite* FindSpriteEx(uint32_t id);
  Object2D* FindEmitter(uint32_t id);

  // Appends copies of the records to the frame queue, in order.
  void AddQuads(unsigned count, const IRenderer::SpriteFrameRecord* records);
  const std::vector<IRenderer::SpriteFrameRecord>& QueuedFrames() const { return m_quadQueue; }

  // The input the GUI manager does not take, recorded in the input snapshot and handed to the
  // registered extended sprites in registry order: wheel, press and down stop at the first sprite
  // that takes the event, the others reach every sprite. Always 0.
  HRESULT OnMouseWheel(IMouseEvent* event);
  HRESULT OnMousePress(IMouseEvent* event);
  HRESULT OnMouseUp(IMouseEvent* event);
  HRESULT OnMouseDown(IMouseEvent* event);
  HRESULT OnMouseMove(IMouseEvent* event);
  HRESULT OnKeyPress(IKeyEvent* event);
  HRESULT OnKeyUp(IKeyEvent* event);
  HRESULT OnKeyDown(IKeyEvent* event);

  // Set from the emitter being updated: the particle bridge then accumulates the bounds of the
  // quads it converts into m_particleBounds.
  uint8_t m_bParticleBounds = 0;
  Rect m_particleBounds{0, 0, 0, 0};
  // The emitter being updated resets the bounds before it renders; each batch of its quads then
  // extends them, so they cover all of its batches and nothing of another emitter's.
  void ResetParticleBounds();
  void ExtendParticleBounds(const Rect& batch);

  // A finished emitter, detached from its parent at the end of the update (held until then).
  void QueueForDetach(IEmitter2D* emitter);

  // A newly made child holding its creator's one reference: attached and handed out through
  // iid, or released with E_FAIL when the attach is refused (another child of that name), so
  // the caller never gets an object that is in no tree.
  HRESULT AttachNew(Object2D* child, REFIID iid, void** out);

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  void ClearQueue();
  // The move and simulation passes of every registered emitter, in steps of at most 1.0.
  void StepEmitters(float dt);
  void DetachFinishedEmitters();

  uint8_t option51_ = 1;
  std::vector<KVRSprite*> sprites_;
  std::vector<KVRSprite*> spritesEx_;
  std::vector<Object2D*> emitters_;
  std::vector<IEmitter2D*> pendingDetach_;  // one reference each
  bool particleBoundsEmpty_ = true;
  std::vector<IRenderer::SpriteFrameRecord> m_quadQueue;
  // Pivots of the queued records that have one, and the indices of those records; Draw points
  // each record at its copy.
  std::vector<float> queuedPivots_;
  std::vector<uint32_t> pivotRecords_;
  int32_t option54_ = -1;
  int32_t option53_ = -1;
  uint8_t bringToFrontOnClick_ = 0;
};

}  // namespace KVR_Scenes
