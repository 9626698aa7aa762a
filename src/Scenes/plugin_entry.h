// The bodies of the plugin's four exports, in the library so tests can drive them with doubles.
#pragma once

#include <ICommonPlugin.h>

namespace KVR_Scenes {

PluginInfo* ScenesPluginInfomation(PluginInfo* info);
HRESULT ScenesPluginCreate(void** out);
HRESULT ScenesPluginPostInit();
HRESULT ScenesPluginClose();

}  // namespace KVR_Scenes
