// The renderer plugin's exports, as the core looks them up by name: plugin information, the
// main object, post-initialisation and close. The main object lives until its last Release.
#include <ICommonPlugin.h>

#include "CKVRRenderer.h"

KVR_PLUGIN_EXPORT PluginInfo* PluginInfomation(PluginInfo* info) {
  if (!info) return info;
  info->kind = PLUGIN_KIND_RENDERER;
  info->name = "RenderSystemPlugin";
  info->vendor = "Tallowmere";
  info->version = "0.3";
  info->description = "KVR Renderer";
  return info;
}

KVR_PLUGIN_EXPORT HRESULT PluginCreate(void** out) {
  if (!out) return E_FAIL;
  try {
    CKVRRenderer* renderer = new CKVRRenderer();
    HRESULT hr = renderer->QueryInterface(IID_ICoreRenderer, out);
    renderer->Release();
    return hr;
  } catch (...) {
    *out = nullptr;
    return E_FAIL;
  }
}

KVR_PLUGIN_EXPORT HRESULT PluginPostInit() { return S_OK; }

KVR_PLUGIN_EXPORT HRESULT PluginClose() { return S_OK; }
