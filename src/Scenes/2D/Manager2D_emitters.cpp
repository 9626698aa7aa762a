// The 2D manager's particle emitters: creating them over a loaded effect, finding them by name,
// stepping their simulation before each tree walk, and detaching the ones that have finished.
#include <algorithm>

#include <crc32.h>

#include "../Particles/ParticleManager.h"
#include "../update_steps.h"
#include "Emitter2D.h"
#include "Manager2D.h"

namespace KVR_Scenes {

namespace {

// Every object of the emitter registry is an Emitter2D: only type 11 is registered there.
Emitter2D* AsEmitter(Object2D* object) { return static_cast<Emitter2D*>(object); }

}  // namespace

HRESULT Manager2D::CreateParticleEmitter(const char* name, const char* resource, IEmitter2D** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  const std::string text = name != nullptr ? name : "", resourceName = resource != nullptr ? resource : "";
  if (FindEmitter(CalcCRC32(text.c_str())) != nullptr) {
    LogWarning("Manager2D: failed to create ParticleEmitter **" + text + "**. Set an other name.");
    return E_FAIL;
  }
  CEmitter* effect = ParticleManager::GetInstance()->Get(resourceName);
  if (effect == nullptr) {
    LogWarning("Manager2D: failed to create particle manager. Particle emitter resource **" + resourceName +
               "** not found.");
    return E_FAIL;
  }
  // The emitter holds its own reference to the effect for as long as its instance lives.
  Emitter2D* emitter = new Emitter2D(text.c_str(), effect->CreateInstance(), effect);
  effect->Release();
  return AttachNew(emitter, IID_IEmitter2D, reinterpret_cast<void**>(out));
}

HRESULT Manager2D::GetParticleEmitter(const char* name, IEmitter2D** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  const std::string text = name != nullptr ? name : "";
  Object2D* emitter = FindEmitter(CalcCRC32(text.c_str()));
  if (emitter == nullptr) {
    LogWarning("Manager2D: ParticleEmitter **" + text + "** doesn't exist.");
    return E_FAIL;
  }
  return emitter->QueryInterface(IID_IEmitter2D, reinterpret_cast<void**>(out));
}

// Detaching may destroy emitters below the one detached, so the registry is walked over a
// snapshot that holds each entry until its turn, and entries no longer registered are skipped.
HRESULT Manager2D::RemoveFinishedEmitters() {
  std::vector<Object2D*> snapshot = emitters_;
  for (Object2D* object : snapshot) object->AddRef();
  for (Object2D* object : snapshot) {
    const bool registered = std::find(emitters_.begin(), emitters_.end(), object) != emitters_.end();
    if (registered && AsEmitter(object)->IsFinished()) object->DetachFromParent();
    object->Release();
  }
  return S_OK;
}

void Manager2D::QueueForDetach(IEmitter2D* emitter) {
  if (emitter == nullptr) return;
  emitter->AddRef();
  pendingDetach_.push_back(emitter);
}

void Manager2D::DetachFinishedEmitters() {
  std::vector<IEmitter2D*> pending;
  pending.swap(pendingDetach_);
  for (IEmitter2D* emitter : pending) {
    emitter->DetachFromParent();
    emitter->Release();
  }
}

void Manager2D::StepEmitters(float dt) {
  if (emitters_.empty()) return;
  // Stepping never changes the registry: finished emitters leave it only after the tree walk.
  ForEachUpdateStep(dt, "Manager2D", [this](float s) {
    for (Object2D* object : emitters_) AsEmitter(object)->MoveStep(s);
    for (Object2D* object : emitters_) AsEmitter(object)->SimulateStep(s);
  });
}

void Manager2D::ResetParticleBounds() {
  m_particleBounds.Clear();
  particleBoundsEmpty_ = true;
}

void Manager2D::ExtendParticleBounds(const Rect& batch) {
  if (particleBoundsEmpty_) {
    m_particleBounds = batch;
    particleBoundsEmpty_ = false;
    return;
  }
  m_particleBounds.Extend(Point(batch.left, batch.top));
  m_particleBounds.Extend(Point(batch.right, batch.bottom));
}

}  // namespace KVR_Scenes
