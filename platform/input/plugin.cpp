// The input plugin KVR_Input (kind 2): keyboard and mouse over SDL2 for the engine core.
// Depends on the plugin framework (its own event system) and the core's input feed; SDL only for
// the cursor. Must never read SDL's event queue: the core owns it and feeds this plugin.
#include <ICommonPlugin.h>

#include "CInputSystem.h"

namespace {

CInputSystem* g_system = nullptr;

}  // namespace

KVR_PLUGIN_EXPORT PluginInfo* PluginInfomation(PluginInfo* info) {
  if (!info) return info;
  info->kind = PLUGIN_KIND_INPUT;
  info->name = "KVR_Input_plugin";
  info->vendor = "Tallowmere";
  info->version = "1.0";
  info->description = "Keyboard and mouse by DirectInput scan code.";
  return info;
}

// One main object; a further call hands out the same one with a reference added.
KVR_PLUGIN_EXPORT HRESULT PluginCreate(void** out) {
  if (!out) return E_OUTOFMEMORY;
  if (g_system)
    g_system->AddRef();
  else
    g_system = new CInputSystem;
  *out = static_cast<IInputSystem*>(g_system);
  return S_OK;
}

KVR_PLUGIN_EXPORT HRESULT PluginPostInit() { return S_OK; }

// The main object ends here, whatever references the game or the scenes plugin still hold.
KVR_PLUGIN_EXPORT HRESULT PluginClose() {
  delete g_system;
  g_system = nullptr;
  return S_OK;
}
