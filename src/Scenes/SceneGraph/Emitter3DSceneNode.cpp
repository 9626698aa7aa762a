/*
 * Drives one glow-library emitter instance from a scene node, with every library call made through
 * GlowGuarded. Each step does nothing once the instance has been dropped. Construction, scaling
 * and every transform update end in ApplyPlacement, so the library's transform and offset follow
 * the node. UpdateEmitter advances either the node's clock or its idle clock, depending on whether
 * the instance still has particles.
 */
#include "Emitter3DSceneNode.h"

#include <cmath>

#include "../Particles/EmitterRes.h"
#include "../Particles/GlowGuard.h"
#include "../module.h"

namespace KVR_Scenes {

Emitter3DSceneNode::Emitter3DSceneNode(const char* name, GlowParticles::IGlowParticleEmitter* instance,
                                       CEmitter* resource, SceneContext* context)
    : SceneNode(name, context, OBJECT_TYPE_EMITTER_3D_NODE), emitter_(instance), resource_(resource) {
  // The reference is taken before the checks, so DropEffect below has a reference to release.
  if (resource_ != nullptr) resource_->AddRef();
  bool volume = false;
  if (emitter_ != nullptr) GlowGuarded([&] { volume = emitter_->IsVolume(); });
  if (emitter_ == nullptr) {
    KVR_LOG_ENTRY("Failed to create Emitter3DSceneNode **" + name_ + "**.", LOG_ERROR);
  } else if (!volume) {
    KVR_LOG_ENTRY("Failed to create Emitter3DSceneNode **" + name_ + "**. It is not volume.", LOG_ERROR);
    DropEffect();
  }
  ApplyPlacement();
}

Emitter3DSceneNode::~Emitter3DSceneNode() { DropEffect(); }

void Emitter3DSceneNode::DropEffect() {
  delete emitter_;
  // Nulled so that CutLoose followed by the destructor deletes the instance only once.
  emitter_ = nullptr;
  ReleaseAndClear(resource_);
}

void Emitter3DSceneNode::CutLoose() { DropEffect(); }

void* Emitter3DSceneNode::FindInterface(REFIID iid) {
  if (iid == IID_IEmitter3DSceneNode) return static_cast<IEmitter3DSceneNode*>(this);
  return SceneNode::FindInterface(iid);
}

HRESULT Emitter3DSceneNode::SetSpeed(float speed) {
  // A negative speed runs forward at its size, so -2 becomes 2; a speed of 0 pauses stepping.
  speed_ = std::fabs(speed);
  return S_OK;
}

HRESULT Emitter3DSceneNode::SetUniformScale(float scale) {
  SceneNode::SetUniformScale(scale);
  if (emitter_ != nullptr) GlowGuarded([&] { emitter_->SetScale(scale); });
  ApplyPlacement();
  return S_OK;
}

HRESULT Emitter3DSceneNode::SetScale(const Vector4* scale) {
  if (scale == nullptr) return E_FAIL;
  SceneNode::SetScale(scale);
  // The library has a single scale, so a non-uniform scale is averaged: (1, 2, 3) gives 2.
  const float mean = (scale_.x + scale_.y + scale_.z) / 3.0f;
  if (emitter_ != nullptr) GlowGuarded([&] { emitter_->SetScale(mean); });
  ApplyPlacement();
  return S_OK;
}

HRESULT Emitter3DSceneNode::SetVisible(bool visible) {
  active_ = visible;
  return S_OK;
}

HRESULT Emitter3DSceneNode::UpdateTransform() {
  SceneNode::UpdateTransform();
  ApplyPlacement();
  return S_OK;
}

void Emitter3DSceneNode::ApplyPlacement() {
  if (emitter_ == nullptr) return;
  const float at[3] = {world_.At(3, 0), world_.At(3, 1), world_.At(3, 2)};
  // The library turns column vectors (row i times (x, y, z, 1)): the transpose of our row-vector
  // rotation, with the translation that keeps the node's position in place. Unturned, the rows
  // are exactly the identity, which the library skips.
  Matrix4 turn;
  WorldRotation(turn);
  float rows[3][4];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rows[i][j] = turn.At(j, i);
    // t = at - R·at makes the node's position a fixed point, since R·at + t = at.
    rows[i][3] = at[i] - (rows[i][0] * at[0] + rows[i][1] * at[1] + rows[i][2] * at[2]);
  }
  GlowGuarded([&] {
    emitter_->SetTransform(rows);
    // An offset of (1 - s)·at cancels the shift that scaling by s about the origin gives the
    // node's position. For s = 2 the offset is -at, and 2·at - at = at.
    const float keep = 1.0f - emitter_->GetScale();
    emitter_->SetOffset(keep * at[0], keep * at[1], keep * at[2]);
  });
}

void Emitter3DSceneNode::MoveParticles(float step) {
  if (emitter_ == nullptr || speed_ == 0.0f) return;
  // Uses the clock value from before this step's UpdateEmitter advances it.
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
  // With speed 2 and step 1, dt is 2, so three steps without particles reach idle 6 = 3 × speed
  // and the node is finished.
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
