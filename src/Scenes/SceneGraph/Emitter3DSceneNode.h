// Emitter3DSceneNode: one running instance of a volume glow effect in a 3D scene. The scene
// manager steps every emitter node of its list (move pass, then simulation pass) and draws the
// visible ones into its particle pass. The node's clock runs only while its effect has
// particles, its idle clock only while it has none; after three units of idle time at its
// speed the manager detaches it. Particles are emitted at the node's world position and arrive
// in world space, so the library draws them untransformed; its scale acts about the node's
// position. The node owns its instance and holds a reference to the effect resource, so the
// effect's file outlives the instance.
#pragma once

#include <IEmitter3DSceneNode.h>

#include "GlowParticles.h"
#include "SceneNode.h"

namespace KVR_Scenes {

class CEmitter;

class Emitter3DSceneNode : public SceneNode, public virtual IEmitter3DSceneNode {
 public:
  // Takes over the instance; a null or non-volume one is logged, destroyed and leaves the node
  // without an effect. Adds its own reference to the resource (null allowed).
  Emitter3DSceneNode(const char* name, GlowParticles::IGlowParticleEmitter* instance, CEmitter* resource,
                     SceneContext* context);
  ~Emitter3DSceneNode() override;

  HRESULT SetSpeed(float speed) override;
  HRESULT SetUniformScale(float scale) override;
  HRESULT SetScale(const Vector4* scale) override;
  // Whether the manager draws the node; the children are not visited.
  HRESULT SetVisible(bool visible) override;
  HRESULT UpdateTransform() override;

  // The manager's stepping, once per step of at most 1.0 update time.
  void MoveParticles(float step);
  void UpdateEmitter(float step);
  void RenderAll();
  // Idle for three units at its speed; a paused node (speed 0) never is.
  bool IsFinished() const { return speed_ > 0.0f && idle_ >= 3.0f * speed_; }
  bool IsActive() const { return active_; }

  float GetTime() const { return time_; }
  float GetIdleTime() const { return idle_; }
  float GetSpeed() const { return speed_; }

  void CutLoose() override;

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  // The library's placement of the particles, which arrive in world space: its scale and the
  // node's world rotation both act about the node's world position.
  void ApplyPlacement();
  // The instance goes before the resource that owns its effect file.
  void DropEffect();

  float time_ = 0.0f;
  float idle_ = 0.0f;
  float speed_ = 1.0f;
  bool active_ = false;
  GlowParticles::IGlowParticleEmitter* emitter_ = nullptr;
  CEmitter* resource_ = nullptr;
};

}  // namespace KVR_Scenes
