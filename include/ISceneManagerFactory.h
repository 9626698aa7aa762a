// The scenes plugin's main interface (its ICommonPlugin towards the core): it creates and
// unloads scene managers, hands out the process-wide resource, GUI and 2D managers (uncounted
// pointers) and creates trackers and animators (one reference for the caller). AddRef and
// Release answer 1.
#pragma once

#include <ICircleTracker.h>
#include <ICommonPlugin.h>
#include <IKVRGUIManager.h>
#include <ILookAnimator.h>
#include <IManager2D.h>
#include <IPositionAnimator.h>
#include <IResourceManager.h>
#include <ISceneManager.h>
#include <ISplineTracker.h>

inline constexpr IID IID_ISceneManagerFactory = {
    0x94A082A0, 0x2F9E, 0x4873, {0x87, 0xD2, 0x98, 0x44, 0x18, 0x95, 0x04, 0x9B}};

struct ISceneManagerFactory : public ICommonPlugin {
  virtual HRESULT CreateScene(const char* name, ISceneManager** out) = 0;
  virtual HRESULT UnloadScene(const char* name, bool freeUnused, bool destroy) = 0;
  virtual HRESULT DropUnusedResources() = 0;
  virtual HRESULT GetResourceManager(IResourceManager** out) = 0;
  virtual HRESULT GetGUIManager(IKVRGUIManager** out) = 0;
  virtual HRESULT GetManager2D(IManager2D** out) = 0;
  virtual HRESULT CreateSplineTracker(const char* name, ISplineTracker** out) = 0;
  virtual HRESULT CreateCircleTracker(const char* name, ICircleTracker** out) = 0;
  virtual HRESULT CreatePositionAnimator(const char* name, IPositionAnimator** out) = 0;
  virtual HRESULT CreateLookAnimator(const char* name, ILookAnimator** out) = 0;
};
