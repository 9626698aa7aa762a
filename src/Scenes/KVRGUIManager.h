// KVRGUIManager: the process-wide GUI manager behind its singleton. Its windows, controls,
// skins and input routing join it later; for now it only carries its name.
#pragma once

#include <ISceneManagerFactory.h>

#include "KVRObject.h"
#include "Singleton.h"

namespace KVR_Scenes {

class KVRGUIManager : public KVRObjectImpl<IKVRGUIManager, Counting::Uncounted, IID_IKVRGUIManager>,
                      public Singleton<KVRGUIManager> {
 public:
  KVRGUIManager() : KVRObjectImpl("KVRGUIManager", OBJECT_TYPE_GUI_MANAGER) {}
};

}  // namespace KVR_Scenes
