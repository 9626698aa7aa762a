// SceneManagerFactory: the plugin's main object, its ICommonPlugin towards the core and its
// ISceneManagerFactory towards the game. Uncounted (AddRef and Release answer 1); PluginClose
// destroys it, and its destructor destroys every scene manager left (whatever its count), then
// the GUI, 2D and resource managers.
#pragma once

#include <vector>

#include <ISceneManagerFactory.h>

#include "Singleton.h"

namespace KVR_Scenes {

class SceneManager;

class SceneManagerFactory : public ISceneManagerFactory, public Singleton<SceneManagerFactory> {
 public:
  SceneManagerFactory() = default;
  virtual ~SceneManagerFactory();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetEventSystem(IEventSystem** out) override;
  HRESULT SetCore(IUnknown* core) override;
  HRESULT SetLogger(IUnknown* logger) override;

  HRESULT CreateScene(const char* name, ISceneManager** out) override;
  HRESULT UnloadScene(const char* name, bool freeUnused, bool destroy) override;
  HRESULT DropUnusedResources() override;
  HRESULT GetResourceManager(IResourceManager** out) override;
  HRESULT GetGUIManager(IKVRGUIManager** out) override;
  HRESULT GetManager2D(IManager2D** out) override;
  HRESULT CreateSplineTracker(const char* name, ISplineTracker** out) override;
  HRESULT CreateCircleTracker(const char* name, ICircleTracker** out) override;
  HRESULT CreatePositionAnimator(const char* name, IPositionAnimator** out) override;
  HRESULT CreateLookAnimator(const char* name, ILookAnimator** out) override;

  // Particle output: set by a scene manager for its own particle pass only (3D mode, itself),
  // 2D and null otherwise; the particle bridge reads them.
  SceneManager* m_pParticleSceneManager = nullptr;
  uint8_t m_b3DParticles = 0;

 private:
  // The scene managers made here, in creation order; each entry is the creation reference.
  std::vector<SceneManager*> m_sceneManagers;
};

}  // namespace KVR_Scenes
