/*
 * Without a particle library, Load always fails, Get warns and returns null, and Remove and
 * DropUnused have nothing to act on.
 */
#include "ParticleManager.h"


namespace KVR_Scenes {

HRESULT ParticleManager::Load(const std::string& path, const std::string& name) {
  (void)path, (void)name;
  return E_FAIL;  // no library
}

HRESULT ParticleManager::Remove(const std::string& name) {
  (void)name;
  return 1;
}

IKVRObject* ParticleManager::Get(const std::string& name) {
  LogWarning("ParticleManager: emitter **" + name + "** not found.");
  return nullptr;
}

HRESULT ParticleManager::DropUnused() { return S_OK; }

}  // namespace KVR_Scenes
