// The renderer plugin's exports, as the core finds them, for tests linked to the plugin.
#pragma once

#include <ICommonPlugin.h>
#include <IRenderer.h>

extern "C" {
PluginInfo* PluginInfomation(PluginInfo* info);
HRESULT PluginCreate(void** out);
HRESULT PluginPostInit();
HRESULT PluginClose();
}

// A new renderer main object seen as IRenderer (one reference).
inline IRenderer* CreateRenderer() {
  void* created = nullptr;
  if (FAILED(PluginCreate(&created)) || !created) return nullptr;
  ICoreRenderer* core = static_cast<ICoreRenderer*>(created);
  IRenderer* renderer = nullptr;
  core->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&renderer));
  core->Release();
  return renderer;
}
