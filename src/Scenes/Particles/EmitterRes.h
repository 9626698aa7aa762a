// CEmitter: a loaded glow effect file under its name, the resource from which 2D emitters and
// scene emitter nodes make their running instances. It owns the file and the file's device
// objects (its particle textures); every instance made from it must be gone before it is.
#pragma once

#include <IEmitter.h>

#include "../KVRObject.h"
#include "GlowParticles.h"

namespace KVR_Scenes {

class CEmitter : public KVRObjectImpl<IEmitter, Counting::Counted, IID_IEmitter> {
 public:
  // Takes over the file and creates its device objects; a null file gives an empty resource.
  CEmitter(const char* name, GlowParticles::IGlowFile* file);
  ~CEmitter() override;

  // A new instance of the file's first emitter template, owned by the caller; null (with a
  // warning) when none can be made.
  virtual GlowParticles::IGlowParticleEmitter* CreateInstance();

 private:
  GlowParticles::IGlowFile* file_;
};

}  // namespace KVR_Scenes
