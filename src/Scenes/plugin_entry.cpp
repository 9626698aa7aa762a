/*
 * Implements the plugin's lifecycle. It fills in the plugin info and creates the single
 * scene-manager factory. PostInit gathers the renderer, input and file-system interfaces from the
 * core, and Close tears down the factory and releases every stored interface. Create must run
 * before PostInit, which needs the core pointer in g_module. Only a missing renderer makes
 * PostInit fail; a missing input or file system does not. Close releases the logger last, so
 * shutdown entries can still be written.
 */
#include "plugin_entry.h"

#include <CEventSystem.h>

#include "2D/Manager2D.h"
#include "GUI/KVRGUIManager.h"
#include "ResourceManager.h"
#include "SceneGraph/CircleTracker.h"
#include "SceneGraph/SceneManager.h"
#include "SceneGraph/SplineTracker.h"
#include "SceneManagerFactory.h"
#include "module.h"

namespace KVR_Scenes {

PluginInfo* ScenesPluginInfomation(PluginInfo* info) {
  if (info == nullptr) return nullptr;
  info->kind = PLUGIN_KIND_SCENES;
  info->name = "KVR_Scenes_plugin";
  info->vendor = "Tallowmere";
  info->version = "0.2";
  info->description = "High level KVR user interface.";
  info->id = GUID_NULL;
  return info;
}

HRESULT ScenesPluginCreate(void** out) {
  // A null out slot is reported as E_OUTOFMEMORY, not E_POINTER.
  if (out == nullptr) return E_OUTOFMEMORY;
  // The module's interfaces and the process-wide scene state start afresh with the factory; a
  // second call changes nothing.
  if (SceneManagerFactory::Existing() == nullptr) {
    g_module = ModuleInterfaces();
    SceneManager::ResetDefaultNodeOptions();
    CircleTracker::ResetSharedAngle();
    SplineTracker::ResetSharedParameter();
  }
  return SceneManagerFactory::GetInstance()->QueryInterface(IID_ICommonPlugin, out);
}

HRESULT ScenesPluginPostInit() {
  // The name hashes below need the event system's table.
  CEventSystem::GetInstance();
  ICore* core = g_module.core;
  if (core == nullptr) return E_FAIL;
  IUnknown* rendererPlugin = nullptr;
  if (SUCCEEDED(core->GetPlugin(reinterpret_cast<void**>(&rendererPlugin), PLUGIN_KIND_RENDERER, 0)) &&
      rendererPlugin != nullptr) {
    if (FAILED(rendererPlugin->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(&g_module.renderer))))
      g_module.renderer = nullptr;
  }
  // The renderer reference from QueryInterface is kept; the plugin reference is dropped whether or
  // not the query worked.
  ReleaseAndClear(rendererPlugin);
  // PostInit fails outright only for a missing renderer; a missing input or file system does not
  // stop it.
  if (g_module.renderer == nullptr) {
    KVR_LOG_ENTRY("Scene plugin: failed to get renderer plugin interface.", LOG_FATAL);
    return E_FAIL;
  }
  IUnknown* inputPlugin = nullptr;
  if (SUCCEEDED(core->GetPlugin(reinterpret_cast<void**>(&inputPlugin), PLUGIN_KIND_INPUT, 0)) &&
      inputPlugin != nullptr) {
    if (FAILED(inputPlugin->QueryInterface(IID_IInputSystem, reinterpret_cast<void**>(&g_module.input))))
      g_module.input = nullptr;
  }
  ReleaseAndClear(inputPlugin);
  // Without a file system every load fails with its own warning; the plugin still runs.
  if (FAILED(core->GetFileSystem(&g_module.fileSystem)) || g_module.fileSystem == nullptr) {
    g_module.fileSystem = nullptr;
    KVR_LOG_ENTRY("Scene plugin: failed to get file system interface.", LOG_FATAL);
  }
  // The manager singletons are requested only after the interfaces are stored.
  ResourceManager::GetInstance();
  KVRGUIManager::GetInstance();
  Manager2D::GetInstance();
  return S_OK;
}

HRESULT ScenesPluginClose() {
  SceneManagerFactory::DestroyInstance();
  ReleaseAndClear(g_module.renderer);
  ReleaseAndClear(g_module.core);
  ReleaseAndClear(g_module.fileSystem);
  ReleaseAndClear(g_module.input);
  // Last, after the managers' shutdown entries.
  ReleaseAndClear(g_module.logger);
  return S_OK;
}

}  // namespace KVR_Scenes
