#include "Emitter3DSceneNode.h"

#include <cmath>

#include "../Particles/EmitterRes.h"
#include "../Particles/GlowGuard.h"
#include "../module.h"

namespace KVR_Scenes {

namespace {

constexpr float kIdentityRows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

}  // namespace

Emitter3DSceneNode::Emitter3DSceneNode(const char* name, GlowParticles::IGlowParticleEmitter* instance,
                                       CEmitter* resource, SceneContext* context)
    : SceneNode(name, context, OBJECT_TYPE_EMITTER_3D_NODE), emitter_(instance), resource_(resource) {
  if (resource_ != nullptr) resource_->AddRef();
  bool volume = false;
  if (emitter_ != nullptr) GlowGuarded([&] { volume = emitter_->IsVolume(); });
  if (emitter_ == nullptr) {
    KVR_LOG_ENTRY("Failed to create Emitter3DSceneNode **" + name_ + "**.", LOG_ERROR);
  } else if (!volume) {
    KVR_LOG_ENTRY("Failed to create Emitter3DSceneNode **" + name_ + "**. It is not volume.", LOG_ERROR);
    DropEffect();
  }
  if (emitter_ != nullptr) GlowGuarded([&] { emitter_->SetTransform(kIdentityRows); });
  ApplyOffset();
}

Emitter3DSceneNode::~Emitter3DSceneNode() { DropEffect(); }

void Emitter3DSceneNode::DropEffect() {
  delete emitter_;
  emitter_ = nullptr;
  ReleaseAndClear(resource_);
}

void Emitter3DSceneNode::CutLoose() { DropEffect(); }

void* Emitter3DSceneNode::FindInterface(REFIID iid) {
  if (iid == IID_IEmitter3DSceneNode) return static_cast<IEmitter3DSceneNode*>(this);
  return SceneNode::FindInterface(iid);
}

HRESULT Emitter3DSceneNode::SetSpeed(float speed) {
  speed_ = std::fabs(speed);
  return S_OK;
}

HRESULT Emitter3DSceneNode::SetUniformScale(float scale) {
  SceneNode::SetUniformScale(scale);
  if (emitter_ != nullptr) GlowGuarded([&] { emitter_->SetScale(scale); });
  ApplyOffset();
  return S_OK;
}

HRESULT Emitter3DSceneNode::SetScale(const Vector4* scale) {
  if (scale == nullptr) return E_FAIL;
  SceneNode::SetScale(scale);
  const float mean = (scale_.x + scale_.y + scale_.z) / 3.0f;
  if (emitter_ != nullptr) GlowGuarded([&] { emitter_->SetScale(mean); });
  ApplyOffset();
  return S_OK;
}

HRESULT Emitter3DSceneNode::SetVisible(bool visible) {
  active_ = visible;
  return S_OK;
}

HRESULT Emitter3DSceneNode::UpdateTransform() {
  SceneNode::UpdateTransform();
  ApplyOffset();
  return S_OK;
}

void Emitter3DSceneNode::ApplyOffset() {
  if (emitter_ == nullptr) return;
  GlowGuarded([&] {
    const float keep = 1.0f - emitter_->GetScale();
    emitter_->SetOffset(keep * world_.At(3, 0), keep * world_.At(3, 1), keep * world_.At(3, 2));
  });
}

void Emitter3DSceneNode::MoveParticles(float step) {
  if (emitter_ == nullptr || speed_ == 0.0f) return;
  GlowGuarded([&] { emitter_->MoveParticles(time_, step * speed_); });
}

void Emitter3DSceneNode::UpdateEmitter(float step) {
  if (emitter_ == nullptr || speed_ == 0.0f) return;
  const float dt = step * speed_;
  bool hasParticles = false;
  GlowGuarded([&] {
    emitter_->Update(time_, dt, world_.At(3, 0), world_.At(3, 1), world_.At(3, 2), true);
    hasParticles = emitter_->HasParticles();
  });
  if (hasParticles) {
    idle_ = 0.0f;
    time_ += dt;
  } else {
    idle_ += dt;
  }
}

void Emitter3DSceneNode::RenderAll() {
  if (emitter_ != nullptr) GlowGuarded([&] { emitter_->RenderAll(); });
}

}  // namespace KVR_Scenes
