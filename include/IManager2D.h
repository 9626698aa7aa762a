// The 2D manager: the root of the 2D tree. It creates named sprites, extended sprites and 2D
// particle emitters attached to itself, finds every one attached anywhere in the tree by name,
// and draws a frame's sprites and particles with one renderer call.
#pragma once

#include <IObject2D.h>

inline constexpr IID IID_IManager2D = {0x12A260DA, 0x9F46, 0x4CEA, {0x83, 0xFC, 0xCF, 0xCE, 0xBB, 0x0C, 0x58, 0xD4}};

struct IKVRSprite;
struct IKVRSpriteEx;
struct IEmitter2D;

struct IManager2D : public virtual IObject2D {
  // E_FAIL and a null out for a taken name; the new object holds a reference for the caller.
  virtual HRESULT CreateSprite(const char* name, IKVRSprite** out) = 0;
  virtual HRESULT GetSprite(const char* name, IKVRSprite** out) = 0;  // a new reference
  virtual HRESULT CreateSpriteEx(const char* name, IKVRSpriteEx** out) = 0;
  virtual HRESULT GetSpriteEx(const char* name, IKVRSpriteEx** out) = 0;
  // An emitter over an instance of the loaded particle effect `resource`.
  virtual HRESULT CreateParticleEmitter(const char* name, const char* resource, IEmitter2D** out) = 0;
  virtual HRESULT GetParticleEmitter(const char* name, IEmitter2D** out) = 0;
  virtual HRESULT RemoveFinishedEmitters() = 0;
  virtual HRESULT SetOption51(bool value) = 0;  // stored, read by nothing
  // A mouse-down taken by an extended sprite moves it to the start of the manager's children.
  virtual HRESULT SetBringToFrontOnClick(bool value) = 0;
  virtual HRESULT SetOption53(int value) = 0;  // stored, read by nothing
  virtual HRESULT SetOption54(int value) = 0;  // stored, read by nothing
};
