// Manager2D: the process-wide 2D manager behind its singleton. Its object tree and sprite
// queue join it later; for now it only carries its name, which stays.
#pragma once

#include <ISceneManagerFactory.h>

#include "KVRObject.h"
#include "Singleton.h"

namespace KVR_Scenes {

class Manager2D : public KVRObjectImpl<IManager2D, Counting::Uncounted, IID_IManager2D>, public Singleton<Manager2D> {
 public:
  Manager2D() : KVRObjectImpl("Manager2D", OBJECT_TYPE_MANAGER_2D) {}
  HRESULT SetName(const char* name) override {
    (void)name;
    return S_OK;
  }
};

}  // namespace KVR_Scenes
