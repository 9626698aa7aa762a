// The 2D manager's particle emitters: creating them over a loaded effect, finding them by name,
// stepping their simulation before each tree walk, and detaching the ones that have finished.
#include <algorithm>
#include <cmath>

#include <crc32.h>

#include "../Particles/ParticleManager.h"
#include "../string_utils.h"
#include "Emitter2D.h"
#include "Manager2D.h"

namespace KVR_Scenes {

namespace {

// An update longer than this many steps is cut short, so a huge time cannot stall a frame.
constexpr double kMaxSteps = 1000.0;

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
  if (!(dt > 0.0f) || emitters_.empty()) return;  // NaN too
  double whole = std::floor(static_cast<double>(dt));
  double rest = static_cast<double>(dt) - whole;
  if (static_cast<double>(dt) > kMaxSteps) {
    LogWarning("Manager2D: update time **" + std::to_string(dt) + "** cut to " + IntToString(int(kMaxSteps)) +
               " steps.");
    whole = kMaxSteps, rest = 0.0;
  }
  // Stepping never changes the registry: finished emitters leave it only after the tree walk.
  const auto step = [this](float s) {
    for (Object2D* object : emitters_) AsEmitter(object)->MoveStep(s);
    for (Object2D* object : emitters_) AsEmitter(object)->SimulateStep(s);
  };
  for (int i = 0; i < static_cast<int>(whole); ++i) step(1.0f);
  if (rest > 0.0) step(static_cast<float>(rest));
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
