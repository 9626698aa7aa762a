/*
 * Makes and owns the plugin's scene managers and hands out the process-wide resource, GUI and 2D
 * managers. It also creates trackers and animators, which belong only to the caller. The core and
 * logger interfaces it receives replace the ones stored in g_module. Scene managers are found
 * again by the CRC32 of their name when they are unloaded.
 */
#include "SceneManagerFactory.h"

#include <algorithm>

#include <CEventSystem.h>
#include <crc32.h>

#include "2D/Manager2D.h"
#include "GUI/KVRGUIManager.h"
#include "ResourceManager.h"
#include "SceneGraph/CircleTracker.h"
#include "SceneGraph/LookAnimator.h"
#include "SceneGraph/PositionAnimator.h"
#include "SceneGraph/SceneManager.h"
#include "SceneGraph/SplineTracker.h"
#include "module.h"

namespace KVR_Scenes {

namespace {

// A process-wide manager by QueryInterface, or E_FAIL while the plugin runs without a renderer
// (before or after a failed PluginPostInit), so nothing is made half-attached.
template <class Manager, class Interface>
HRESULT HandOutManager(REFIID iid, Interface** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Refusing without a renderer keeps GetInstance from making a manager before rendering is
  // available.
  if (g_module.renderer == nullptr) return E_FAIL;
  // GetInstance makes the manager on first use, and QueryInterface gives the caller its own
  // reference.
  return Manager::GetInstance()->QueryInterface(iid, reinterpret_cast<void**>(out));
}

// A new object handed out with its creation reference; the factory keeps nothing.
template <class Object, class Interface>
HRESULT HandOutNew(const char* name, Interface** out) {
  // No check on name; the object gets whatever pointer is passed.
  if (out == nullptr) return E_POINTER;
  *out = new Object(name);
  return S_OK;
}

}  // namespace

SceneManagerFactory::~SceneManagerFactory() {
  std::vector<SceneManager*> scenes;
  // Swapping first leaves the member list empty while each scene is deleted.
  scenes.swap(m_sceneManagers);
  // Each scene is deleted outright, whatever references callers still hold.
  for (SceneManager* scene : scenes) delete scene;
  // The GUI, 2D and resource managers go after the scenes that may use them.
  KVRGUIManager::DestroyInstance();
  Manager2D::DestroyInstance();
  ResourceManager::DestroyInstance();
}

HRESULT SceneManagerFactory::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // No reference is counted, so the three accepted interfaces need no AddRef.
  if (iid == IID_IUnknown || iid == IID_ICommonPlugin || iid == IID_ISceneManagerFactory) {
    *out = static_cast<ISceneManagerFactory*>(this);
    return S_OK;
  }
  KVR_LOG_ENTRY("Failed to query interface.", LOG_ERROR);
  return E_NOINTERFACE;
}

HRESULT SceneManagerFactory::GetEventSystem(IEventSystem** out) {
  if (out == nullptr) return E_POINTER;
  *out = CEventSystem::GetInstance();
  return S_OK;
}

HRESULT SceneManagerFactory::SetCore(IUnknown* core) {
  if (core == nullptr) return E_FAIL;
  ICore* found = nullptr;
  const HRESULT result = core->QueryInterface(IID_ICore, reinterpret_cast<void**>(&found));
  // On any failure the stored core is kept and the QueryInterface result is returned.
  if (SUCCEEDED(result) && found != nullptr) {
    // The previous core's reference is dropped before the new one, from QueryInterface, takes its
    // place.
    ReleaseAndClear(g_module.core);
    g_module.core = found;
  }
  return result;
}

HRESULT SceneManagerFactory::SetLogger(IUnknown* logger) {
  if (logger == nullptr) return E_FAIL;
  ILogger* found = nullptr;
  const HRESULT result = logger->QueryInterface(IID_ILogger, reinterpret_cast<void**>(&found));
  // Same rule as SetCore: only a successful, non-null query replaces the stored logger.
  if (SUCCEEDED(result) && found != nullptr) {
    ReleaseAndClear(g_module.logger);
    g_module.logger = found;
  }
  return result;
}

HRESULT SceneManagerFactory::CreateScene(const char* name, ISceneManager** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  SceneManager* scene = new SceneManager(name);
  // The list keeps the creation reference, and the caller gets its own reference from
  // QueryInterface.
  m_sceneManagers.push_back(scene);
  return scene->QueryInterface(IID_ISceneManager, reinterpret_cast<void**>(out));
}

HRESULT SceneManagerFactory::UnloadScene(const char* name, bool freeUnused, bool destroy) {
  const char* text = name != nullptr ? name : "";
  // A null name is hashed as an empty string, and the first manager whose ID equals the CRC32 is
  // taken.
  const uint32_t id = CalcCRC32(text);
  const auto found = std::find_if(m_sceneManagers.begin(), m_sceneManagers.end(),
                                  [id](SceneManager* scene) { return scene->GetIDValue() == id; });
  if (found == m_sceneManagers.end()) {
    LogWarning(std::string("Failed to unload scene **") + text + "**: no such scene.");
    return E_FAIL;
  }
  SceneManager* scene = *found;
  // The scene is emptied in every case, even when it is kept.
  scene->Clear();
  // Dropping after the clear lets resources that only this scene used count as unused.
  if (freeUnused) DropUnusedResources();
  if (!destroy) return S_OK;
  // Callers' references keep the emptied manager until they release it.
  m_sceneManagers.erase(found);
  // Drops the creation reference held by the list.
  scene->AsSceneNode()->Release();
  return S_OK;
}

HRESULT SceneManagerFactory::DropUnusedResources() {
  // Existing() does not create the resource manager, so with none this does nothing and still
  // answers S_OK.
  if (ResourceManager* resources = ResourceManager::Existing()) resources->DropUnusedResources();
  return S_OK;
}

HRESULT SceneManagerFactory::GetResourceManager(IResourceManager** out) {
  return HandOutManager<ResourceManager>(IID_IResourceManager, out);
}

HRESULT SceneManagerFactory::GetGUIManager(IKVRGUIManager** out) {
  return HandOutManager<KVRGUIManager>(IID_IKVRGUIManager, out);
}

HRESULT SceneManagerFactory::GetManager2D(IManager2D** out) { return HandOutManager<Manager2D>(IID_IManager2D, out); }

HRESULT SceneManagerFactory::CreateSplineTracker(const char* name, ISplineTracker** out) {
  return HandOutNew<SplineTracker>(name, out);
}

HRESULT SceneManagerFactory::CreateCircleTracker(const char* name, ICircleTracker** out) {
  return HandOutNew<CircleTracker>(name, out);
}

HRESULT SceneManagerFactory::CreatePositionAnimator(const char* name, IPositionAnimator** out) {
  return HandOutNew<PositionAnimator>(name, out);
}

HRESULT SceneManagerFactory::CreateLookAnimator(const char* name, ILookAnimator** out) {
  return HandOutNew<LookAnimator>(name, out);
}

}  // namespace KVR_Scenes
