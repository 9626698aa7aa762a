// ParticleManager: the named particle effects (glow files). It owns the plugin's one particle
// library and its graphics device, loads each effect through the core's file system and keeps
// it as a CEmitter under the caller's name. Without a library every load fails plainly.
// Destroyed by the resource manager after the 2D manager, so no instance outlives its file.
#pragma once

#include <memory>
#include <string>

#include "../Singleton.h"
#include "../resource_map.h"
#include "EmitterRes.h"
#include "GlowKVRGraphics.h"

namespace KVR_Scenes {

class ParticleManager : public Singleton<ParticleManager> {
 public:
  ParticleManager();
  virtual ~ParticleManager();

  virtual HRESULT Load(const std::string& path, const std::string& name);
  virtual HRESULT Remove(const std::string& name);
  // A new reference, or null after the not-found warning.
  virtual CEmitter* Get(const std::string& name);
  virtual HRESULT DropUnused();

 private:
  ResourceMap<CEmitter> map_{"ParticleManager: emitter with name **", "ParticleManager: emitter **"};
  std::unique_ptr<GlowParticles::GlowKVRGraphics> device_;
  GlowParticles::IGlowParticleLibrary* library_ = nullptr;
};

}  // namespace KVR_Scenes
