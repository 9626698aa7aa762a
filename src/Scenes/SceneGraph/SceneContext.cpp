#include "SceneContext.h"

#include "../module.h"

namespace KVR_Scenes {

void SceneContext::Release() {
  if (--refs_ == 0) delete this;
}

SceneContext::~SceneContext() {
  if (scene_ != nullptr && scene_->Release() != 0) KVR_LOG_ENTRY("Memory leaks.", LOG_LEAKS);
}

}  // namespace KVR_Scenes
