#include "EmitterRes.h"

#include "glow_emitter.h"

namespace KVR_Scenes {

CEmitter::CEmitter(const char* name, GlowParticles::IGlowFile* file)
    : KVRObjectImpl(name, OBJECT_TYPE_EMITTER), file_(file) {
  if (file_ == nullptr) {
    KVR_LOG_ENTRY("Failed to create particle emitter resource **" + name_ + "**.", LOG_ERROR);
    return;
  }
  try {
    file_->CreateDeviceObjects();
  } catch (...) {
    // The images made before the failure stay; the others draw untextured.
    KVR_LOG_ENTRY("Failed to create particle emitter resource **" + name_ + "**.", LOG_ERROR);
  }
}

CEmitter::~CEmitter() {
  if (file_ == nullptr) return;
  file_->DestroyDeviceObjects();
  delete file_;
}

GlowParticles::IGlowParticleEmitter* CEmitter::CreateInstance() {
  GlowParticles::IGlowParticleEmitter* instance = nullptr;
  try {
    // By index, not by the template's name: an unnamed first template is still the effect.
    const auto* first =
        file_ != nullptr ? dynamic_cast<const GlowParticles::CGlowParticleEmitter*>(file_->GetEmitter(0)) : nullptr;
    if (first != nullptr) instance = first->CreateInstance();
  } catch (...) {
    instance = nullptr;
  }
  if (instance == nullptr) LogWarning("CEmitter::CreateInstance() returns NULL.");
  return instance;
}

}  // namespace KVR_Scenes
