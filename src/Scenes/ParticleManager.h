// The named particle effects (glow files). The glow library joins the plugin later; until then
// the manager has no library, so every load fails plainly and no effect is ever held.
#pragma once

#include <string>

#include <IKVRObject.h>

#include "Singleton.h"
#include "module.h"

namespace KVR_Scenes {

class ParticleManager : public Singleton<ParticleManager> {
 public:
  ParticleManager() = default;
  virtual ~ParticleManager() = default;

  virtual HRESULT Load(const std::string& path, const std::string& name);
  virtual HRESULT Remove(const std::string& name);
  // Null after the not-found warning.
  virtual IKVRObject* Get(const std::string& name);
  virtual HRESULT DropUnused();
};

}  // namespace KVR_Scenes
