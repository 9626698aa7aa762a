// KVR_Scenes: the scenes plugin (PluginKind 4), the engine's high-level layer: named resources
// loaded through the core's file system, the 2D and GUI managers and the scene managers, all
// drawn through the renderer plugin. Depends on the core (ICore, ILogger, IFileSystem), the
// renderer (IRenderer) and, when present, the input plugin. It opens no window, owns no device
// and creates no thread; everything runs on the core's thread.
#include "plugin_entry.h"

KVR_PLUGIN_EXPORT PluginInfo* PluginInfomation(PluginInfo* info) { return KVR_Scenes::ScenesPluginInfomation(info); }
KVR_PLUGIN_EXPORT HRESULT PluginCreate(void** out) { return KVR_Scenes::ScenesPluginCreate(out); }
KVR_PLUGIN_EXPORT HRESULT PluginPostInit() { return KVR_Scenes::ScenesPluginPostInit(); }
KVR_PLUGIN_EXPORT HRESULT PluginClose() { return KVR_Scenes::ScenesPluginClose(); }
