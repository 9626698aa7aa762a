/*
 * A 2D scene object that drives a glow particle emitter instance, which it owns and deletes, and
 * holds a reference on the emitter resource. SimulateStep and MoveStep advance the particles by
 * the step times the speed. SimulateStep also adds that time to time_ while particles exist and to
 * idleTime_ while none do. Update renders through Manager2D, can take the object's rectangle from
 * the particle bounds, and queues a finished emitter for detach. Calls into the instance go
 * through GlowGuarded, and each method that needs the instance checks it for null first.
 */
#include "Emitter2D.h"

#include <cmath>

#include <crc32.h>

#include "../Particles/EmitterRes.h"
#include "../Particles/GlowGuard.h"
#include "Manager2D.h"

namespace KVR_Scenes {

Emitter2D::Emitter2D(const char* name, GlowParticles::IGlowParticleEmitter* instance, CEmitter* resource)
    : Object2D(name, OBJECT_TYPE_EMITTER_2D), instance_(instance), resource_(resource) {
  // The reference taken here is dropped in the destructor. A null instance still yields an object
  // whose instance calls later fail or do nothing.
  if (resource_ != nullptr) resource_->AddRef();
  if (instance_ == nullptr) KVR_LOG_ENTRY("Failed to create Emitter2D **" + GetNameString() + "**.", LOG_ERROR);
}

// The instance goes before the resource: it depends on the effect file the resource owns.
Emitter2D::~Emitter2D() {
  delete instance_;
  if (resource_ != nullptr) resource_->Release();
}

void* Emitter2D::FindInterface(REFIID iid) {
  if (iid == IID_IEmitter2D) return static_cast<IEmitter2D*>(this);
  return Object2D::FindInterface(iid);
}

HRESULT Emitter2D::SetScale(float scale) {
  if (instance_ == nullptr) return E_FAIL;
  instance_->SetScale(scale);
  return S_OK;
}

HRESULT Emitter2D::GetScale(float* out) {
  if (instance_ == nullptr) return E_FAIL;
  // With no instance, E_FAIL is returned before the pointer is checked.
  if (out == nullptr) return E_POINTER;
  *out = instance_->GetScale();
  return S_OK;
}

HRESULT Emitter2D::SetAlpha(uint8_t alpha) {
  // alpha_ is kept even without an instance, so GetAlpha and CopyFrom still see it.
  alpha_ = alpha;
  if (instance_ != nullptr) {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    instance_->GetColor(&r, &g, &b, &a);
    // Only alpha changes and the instance's colour stays; for example, 128 gives 128 / 255, about
    // 0.502.
    instance_->SetColor(r, g, b, alpha / 255.0f);
  }
  return S_OK;
}

HRESULT Emitter2D::GetAlpha(uint8_t* out) {
  if (out == nullptr) return E_POINTER;
  *out = alpha_;
  return S_OK;
}

HRESULT Emitter2D::Restart() {
  if (instance_ == nullptr) return E_FAIL;
  // Both clocks restart together with the cleared particles.
  time_ = idleTime_ = 0.0f;
  GlowGuarded([&] { instance_->ClearParticles(); });
  return S_OK;
}

HRESULT Emitter2D::SetSpeed(float speed) {
  // Negative speeds run forward: -2 becomes 2.
  speed_ = std::fabs(speed);
  return S_OK;
}

HRESULT Emitter2D::SetVisible(bool visible) {
  Object2D::SetVisible(visible);
  // Showing the emitter restarts its idle time.
  if (visible) idleTime_ = 0.0f;
  return S_OK;
}

HRESULT Emitter2D::SetCollidable(bool collidable) {
  // Particle bounds are used only when the emitter is collidable and no shape has been set.
  boundsFromParticles_ = collidable && !shapeSet_ ? 1 : 0;
  return Object2D::SetCollidable(collidable);
}

void Emitter2D::MoveStep(float step) {
  if (!visible_ || instance_ == nullptr) return;
  GlowGuarded([&] { instance_->MoveParticles(time_, step * speed_); });
}

void Emitter2D::SimulateStep(float step) {
  if (!visible_) return;
  // A hidden emitter advances neither clock.
  const float dt = step * speed_;
  bool hasParticles = false;
  if (instance_ != nullptr) {
    GlowGuarded([&] {
      instance_->Update(time_, dt, static_cast<float>(absolutePosition_.x), static_cast<float>(absolutePosition_.y),
                        0.0f, true);
      hasParticles = instance_->HasParticles();
    });
  }
  // time_ advances only while particles exist; with none, or with no instance, the step goes to
  // idleTime_.
  if (hasParticles) {
    idleTime_ = 0.0f;
    time_ += dt;
  } else {
    idleTime_ += dt;
  }
}

HRESULT Emitter2D::Update(float dt) {
  Manager2D* manager = Manager2D::Existing();
  if (!visible_ || manager == nullptr) return S_OK;
  // The manager is shared, so its bounds flag is set for this emitter before each render.
  manager->m_bParticleBounds = boundsFromParticles_;
  // Only this emitter's quads may make up the bounds it reads back.
  manager->ResetParticleBounds();
  const auto render = [&] {
    if (instance_ != nullptr) GlowGuarded([&] { instance_->RenderAll(); });
  };
  // With reversedOrder_, the children's update runs before this emitter's render.
  if (reversedOrder_) {
    UpdateChildren(dt);
    render();
  } else {
    render();
    UpdateChildren(dt);
  }
  if (boundsFromParticles_) absoluteRect_ = manager->m_particleBounds;
  // The emitter is queued for detach rather than removed inside its own Update.
  if (IsFinished()) manager->QueueForDetach(this);
  return S_OK;
}

HRESULT Emitter2D::CopyFrom(IObject2D* source) {
  if (source == nullptr) return E_FAIL;
  // The base copy is made first, even when no manager exists to find the source's details.
  Object2D::CopyFrom(source);
  Manager2D* manager = Manager2D::Existing();
  if (manager == nullptr) return S_OK;
  const uint32_t id = IdOf(source);
  int type = 0;
  source->GetType(&type);
  // From a sprite, alpha and its animation speed are copied; from another emitter, speed, scale
  // and alpha are copied.
  if (type == OBJECT_TYPE_SPRITE || type == OBJECT_TYPE_SPRITE_EX) {
    KVRSprite* sprite = type == OBJECT_TYPE_SPRITE ? manager->FindSprite(id) : manager->FindSpriteEx(id);
    if (sprite != nullptr) {
      uint8_t alpha = 255;
      sprite->GetAlpha(&alpha);
      SetAlpha(alpha);
      SetSpeed(sprite->GetAnimationSpeed());
    }
  } else if (type == OBJECT_TYPE_EMITTER_2D) {
    auto* emitter = static_cast<Emitter2D*>(manager->FindEmitter(id));
    if (emitter != nullptr) {
      SetSpeed(emitter->speed_);
      float scale = 1.0f;
      // Scale is copied only when the source has an instance to report it.
      if (SUCCEEDED(emitter->GetScale(&scale))) SetScale(scale);
      SetAlpha(emitter->alpha_);
    }
  }
  return S_OK;
}

HRESULT Emitter2D::Clone(const char* name) {
  // A null name is looked up as an empty name; emitters are found by the CRC32 of their name.
  const std::string text = name != nullptr ? name : "";
  Manager2D* manager = Manager2D::Existing();
  auto* source = manager != nullptr ? static_cast<Emitter2D*>(manager->FindEmitter(CalcCRC32(text.c_str()))) : nullptr;
  if (source == nullptr) {
    LogWarning("Emitter2D: Failed to clone. Emitter **" + text + "** doesn`t created.");
    return E_FAIL;
  }
  return CopyFrom(source);
}

}  // namespace KVR_Scenes
