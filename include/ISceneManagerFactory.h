// The scenes plugin's main interface (its ICommonPlugin towards the core): it creates and
// unloads scene managers, hands out the process-wide resource, GUI and 2D managers (uncounted
// pointers) and creates trackers and animators (one reference for the caller). AddRef and
// Release answer 1.
#pragma once

#include <ICommonPlugin.h>
#include <IResourceManager.h>

inline constexpr IID IID_ISceneManagerFactory = {
    0x94A082A0, 0x2F9E, 0x4873, {0x87, 0xD2, 0x98, 0x44, 0x18, 0x95, 0x04, 0x9B}};
inline constexpr IID IID_ISceneManager = {0xAB5242F3, 0xEF66, 0x4A04, {0x8E, 0xCD, 0xBB, 0xB8, 0xA6, 0x06, 0x03, 0x2D}};
inline constexpr IID IID_IKVRGUIManager = {0xCF9BE7CE, 0x7946, 0x441C, {0x86, 0x2F, 0x69, 0x2E, 0x71, 0xE6, 0x3E, 0x51}};
inline constexpr IID IID_IManager2D = {0x12A260DA, 0x9F46, 0x4CEA, {0x83, 0xFC, 0xCF, 0xCE, 0xBB, 0x0C, 0x58, 0xD4}};

struct ISceneManager;
struct ISplineTracker;
struct ICircleTracker;
struct IPositionAnimator;
struct ILookAnimator;

// The GUI and 2D managers' interfaces; their own operations follow the IKVRObject ones.
struct IKVRGUIManager : public IKVRObject {};
struct IManager2D : public IKVRObject {};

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
