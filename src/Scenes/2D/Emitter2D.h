// Emitter2D: one running instance of a glow effect in the 2D tree. The 2D manager steps it
// (move pass, then simulation pass) for every registered emitter before it walks the tree; the
// tree walk renders its particles into the manager's frame queue through the particle bridge.
// Its clock advances only while particles exist; after three units of update time without any
// it asks the manager to detach it. It owns its instance and holds a reference to the effect
// resource the instance was made from, so the effect's file outlives the instance.
#pragma once

#include <IEmitter2D.h>

#include "Object2D.h"
#include "GlowParticles.h"

namespace KVR_Scenes {

class CEmitter;

class Emitter2D : public Object2D, public virtual IEmitter2D {
 public:
  // Takes over the instance (null allowed: the emitter then draws nothing) and adds its own
  // reference to the resource.
  Emitter2D(const char* name, GlowParticles::IGlowParticleEmitter* instance, CEmitter* resource);
  ~Emitter2D() override;

  HRESULT SetScale(float scale) override;
  HRESULT GetScale(float* out) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT GetAlpha(uint8_t* out) override;
  HRESULT Restart() override;
  HRESULT SetSpeed(float speed) override;

  HRESULT SetVisible(bool visible) override;
  HRESULT Update(float dt) override;
  HRESULT SetCollidable(bool collidable) override;
  HRESULT CopyFrom(IObject2D* source) override;
  HRESULT Clone(const char* name) override;

  // The manager's stepping, once per step of at most 1.0 update time.
  void MoveStep(float step);
  void SimulateStep(float step);
  bool IsFinished() const { return idleTime_ >= 3.0f * speed_; }

  float GetSpeed() const { return speed_; }
  float GetTime() const { return time_; }
  float GetIdleTime() const { return idleTime_; }

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  float time_ = 0.0f;
  float idleTime_ = 0.0f;
  float speed_ = 0.05f;
  uint8_t boundsFromParticles_ = 0;
  GlowParticles::IGlowParticleEmitter* instance_;
  uint8_t alpha_ = 255;
  CEmitter* resource_;
};

}  // namespace KVR_Scenes
