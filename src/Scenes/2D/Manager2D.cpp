/*
 * Implements the 2D root. It keeps three reference-holding registries (sprites, extended sprites,
 * emitters) matched by the CRC32 id of a name, creates and finds sprites through them, and batches
 * the frame records queued during the tree walk into one DrawSprites call. Update runs in a fixed
 * order: step the emitters, empty the old queue, walk the tree so nodes refill it, then detach
 * finished emitters. Draw then sends the queue. Most setters that would move, reshape, reparent or
 * copy the root accept the call and do nothing.
 */
#include "Manager2D.h"

#include <crc32.h>

#include <IEmitter2D.h>

#include "../SceneManagerFactory.h"
#include "../module.h"
#include "KVRSpriteEx.h"

namespace KVR_Scenes {

namespace {

template <class T>
T* FindRegistered(const std::vector<T*>& registry, uint32_t id) {
  // Linear search by id; the first match wins.
  for (T* object : registry)
    if (object->GetIDValue() == id) return object;
  return nullptr;
}

template <class T>
void AddToRegistry(std::vector<T*>& registry, T* object) {
  // A second object with an already registered id is dropped and gets no reference.
  if (FindRegistered(registry, object->GetIDValue()) != nullptr) return;
  registry.push_back(object);
  object->AddRef();
}

// By pointer: another object of the same name may be the registered one.
template <class T>
void RemoveFromRegistry(std::vector<T*>& registry, T* object) {
  for (auto entry = registry.begin(); entry != registry.end(); ++entry) {
    if (*entry != object) continue;
    registry.erase(entry);
    object->Release();
    return;
  }
}

template <class T>
void ReleaseRegistry(std::vector<T*>& registry) {
  // The registry is emptied before any Release runs, so an object that unregisters itself while
  // being released finds nothing to erase.
  std::vector<T*> entries;
  entries.swap(registry);
  for (T* object : entries) object->Release();
}

// Sprites and extended sprites alike: the registry's lookup, the kind's word in the messages and
// the interface handed out.
typedef KVRSprite* (Manager2D::*SpriteLookup)(uint32_t id);

template <class Sprite, class Interface>
HRESULT CreateRegistered(Manager2D* manager, SpriteLookup find, const char* kind, REFIID iid, const char* name,
                         Interface** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  const std::string text = name != nullptr ? name : "";
  // Names must be unique within a kind, so an existing id refuses the creation.
  if ((manager->*find)(CalcCRC32(text.c_str())) != nullptr) {
    LogWarning(std::string("Manager2D: failed to create ") + kind + " **" + text + "**. Set an other name.");
    return E_FAIL;
  }
  // AttachNew consumes the creation reference; the caller receives its own reference through out.
  return manager->AttachNew(new Sprite(text.c_str()), iid, reinterpret_cast<void**>(out));
}

template <class Interface>
HRESULT GetRegistered(Manager2D* manager, SpriteLookup find, const char* kind, REFIID iid, const char* name,
                      Interface** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  const std::string text = name != nullptr ? name : "";
  KVRSprite* sprite = (manager->*find)(CalcCRC32(text.c_str()));
  if (sprite == nullptr) {
    LogWarning(std::string("Manager2D: ") + kind + " **" + text + "** doesn't exist.");
    return E_FAIL;
  }
  // The caller gets a new reference through QueryInterface.
  return sprite->QueryInterface(iid, reinterpret_cast<void**>(out));
}

}  // namespace

Manager2D::Manager2D() : Object2D("Manager2D", OBJECT_TYPE_MANAGER_2D) {}

// Pending detaches are released first, then the tree is detached, and the queue is cleared last to
// drop its texture references.
Manager2D::~Manager2D() {
  ReleaseRegistry(pendingDetach_);
  DetachAll();
  // Objects still attached below a child that someone else keeps alive stay registered; the
  // registries' references go with the manager.
  ReleaseRegistry(sprites_);
  ReleaseRegistry(spritesEx_);
  ReleaseRegistry(emitters_);
  ClearQueue();
}

void* Manager2D::FindInterface(REFIID iid) {
  if (iid == IID_IManager2D) return static_cast<IManager2D*>(this);
  return Object2D::FindInterface(iid);
}

HRESULT Manager2D::SetName(const char* name) {
  (void)name;
  return S_OK;
}

// Only the three registered kinds are kept, and other node types are ignored. Sprites and extended
// sprites share the KVRSprite element type.
void Manager2D::Register(Object2D* object) {
  switch (object->GetTypeValue()) {
    case OBJECT_TYPE_SPRITE:
      AddToRegistry(sprites_, static_cast<KVRSprite*>(object));
      break;
    case OBJECT_TYPE_SPRITE_EX:
      AddToRegistry(spritesEx_, static_cast<KVRSprite*>(object));
      break;
    case OBJECT_TYPE_EMITTER_2D:
      AddToRegistry(emitters_, object);
      break;
    default:
      break;
  }
}

void Manager2D::Unregister(Object2D* object) {
  switch (object->GetTypeValue()) {
    case OBJECT_TYPE_SPRITE:
      RemoveFromRegistry(sprites_, static_cast<KVRSprite*>(object));
      break;
    case OBJECT_TYPE_SPRITE_EX:
      RemoveFromRegistry(spritesEx_, static_cast<KVRSprite*>(object));
      break;
    case OBJECT_TYPE_EMITTER_2D:
      RemoveFromRegistry(emitters_, object);
      break;
    default:
      break;
  }
}

KVRSprite* Manager2D::FindSprite(uint32_t id) { return FindRegistered(sprites_, id); }
KVRSprite* Manager2D::FindSpriteEx(uint32_t id) { return FindRegistered(spritesEx_, id); }
Object2D* Manager2D::FindEmitter(uint32_t id) { return FindRegistered(emitters_, id); }

// Takes over one reference to child either way: on failure it is released, and on success it is
// traded for the interface reference in out.
HRESULT Manager2D::AttachNew(Object2D* child, REFIID iid, void** out) {
  if (Attach(child) != S_OK) {
    child->Release();
    return E_FAIL;
  }
  const HRESULT result = child->QueryInterface(iid, out);
  child->Release();
  return result;
}

HRESULT Manager2D::CreateSprite(const char* name, IKVRSprite** out) {
  return CreateRegistered<KVRSprite>(this, &Manager2D::FindSprite, "Sprite", IID_IKVRSprite, name, out);
}

HRESULT Manager2D::GetSprite(const char* name, IKVRSprite** out) {
  return GetRegistered(this, &Manager2D::FindSprite, "Sprite", IID_IKVRSprite, name, out);
}

HRESULT Manager2D::CreateSpriteEx(const char* name, IKVRSpriteEx** out) {
  return CreateRegistered<KVRSpriteEx>(this, &Manager2D::FindSpriteEx, "SpriteEx", IID_IKVRSpriteEx, name, out);
}

HRESULT Manager2D::GetSpriteEx(const char* name, IKVRSpriteEx** out) {
  return GetRegistered(this, &Manager2D::FindSpriteEx, "SpriteEx", IID_IKVRSpriteEx, name, out);
}

HRESULT Manager2D::SetOption51(bool value) {
  option51_ = value ? 1 : 0;
  return S_OK;
}

HRESULT Manager2D::SetBringToFrontOnClick(bool value) {
  bringToFrontOnClick_ = value ? 1 : 0;
  return S_OK;
}

HRESULT Manager2D::SetOption53(int value) {
  option53_ = value;
  return S_OK;
}

HRESULT Manager2D::SetOption54(int value) {
  option54_ = value;
  return S_OK;
}

// The root stays where it is and takes no shape.
HRESULT Manager2D::DetachFromParent() { return S_OK; }

HRESULT Manager2D::SetParent(IObject2D* parent) {
  (void)parent;
  return S_OK;
}

HRESULT Manager2D::GetParent(IObject2D** out) {
  if (out != nullptr) *out = nullptr;
  return S_OK;
}

HRESULT Manager2D::SetZOrder(unsigned z) {
  (void)z;
  return S_OK;
}

HRESULT Manager2D::SetCollidable(bool collidable) {
  (void)collidable;
  return S_OK;
}

HRESULT Manager2D::SetRectShape(const Rect* rect) {
  (void)rect;
  return S_OK;
}

HRESULT Manager2D::SetCircleShape(const Point* centre, float radius) {
  (void)centre, (void)radius;
  return S_OK;
}

HRESULT Manager2D::AddCollision(IObject2D* object) {
  (void)object;
  return S_OK;
}

HRESULT Manager2D::CopyFrom(IObject2D* source) {
  (void)source;
  return S_OK;
}

HRESULT Manager2D::Clone(const char* name) {
  (void)name;
  return S_OK;
}

HRESULT Manager2D::Free() { return S_OK; }

HRESULT Manager2D::Collide(bool* out) {
  if (out != nullptr) *out = false;
  return S_OK;
}

HRESULT Manager2D::CollideWith(IObject2D* other, bool* out) {
  if (out == nullptr) return E_FAIL;
  *out = false;
  if (other == nullptr) return E_FAIL;
  // The root never collides with itself; other objects go to the base test.
  if (IdOf(other) == id_) return S_OK;
  return Object2D::CollideWith(other, out);
}

// Records are copied by value, and each queued copy takes its own texture reference, which
// ClearQueue releases. A pivot points into the sprite's pivot_, so its two floats are copied into
// queuedPivots_ and the record's index into pivotRecords_. The pointer is nulled because both
// vectors may reallocate while queueing goes on.
void Manager2D::AddQuads(unsigned count, const IRenderer::SpriteFrameRecord* records) {
  if (records == nullptr) return;
  for (unsigned i = 0; i < count; ++i) {
    m_quadQueue.push_back(records[i]);
    IRenderer::SpriteFrameRecord& queued = m_quadQueue.back();
    if (queued.texture != nullptr) queued.texture->AddRef();
    if (queued.head.pivot != nullptr) {
      queuedPivots_.push_back(queued.head.pivot[0]);
      queuedPivots_.push_back(queued.head.pivot[1]);
      pivotRecords_.push_back(static_cast<uint32_t>(m_quadQueue.size() - 1));
      queued.head.pivot = nullptr;  // pointed at the copy by Draw
    }
  }
}

void Manager2D::ClearQueue() {
  for (IRenderer::SpriteFrameRecord& record : m_quadQueue)
    if (record.texture != nullptr) record.texture->Release();
  m_quadQueue.clear();
  queuedPivots_.clear();
  pivotRecords_.clear();
}

// The queue is cleared after the emitters step and before the walk, so Draw sends exactly the
// records queued by this walk. Finished emitters are detached only after the walk has rendered
// them.
HRESULT Manager2D::Update(float dt) {
  // Particles drawn during this update go to the 2D queue.
  if (SceneManagerFactory* factory = SceneManagerFactory::Existing()) factory->m_b3DParticles = 0;
  StepEmitters(dt);
  ClearQueue();
  Object2D::Update(dt);
  DetachFinishedEmitters();
  return S_OK;
}

HRESULT Manager2D::Draw(const Rect* clip) {
  (void)clip;
  if (m_quadQueue.empty() || g_module.renderer == nullptr) return S_OK;
  // Pivot pointers are restored only here, once the queue has stopped growing: the i-th pivot
  // record gets floats 2i and 2i+1.
  for (size_t i = 0; i < pivotRecords_.size(); ++i) m_quadQueue[pivotRecords_[i]].head.pivot = &queuedPivots_[2 * i];
  g_module.renderer->DrawSprites(static_cast<uint32_t>(m_quadQueue.size()), m_quadQueue.data(), nullptr);
  return S_OK;
}

}  // namespace KVR_Scenes
