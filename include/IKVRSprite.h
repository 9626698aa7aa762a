// A sprite of the 2D tree: a texture, or one cell of it cut into columns x rows frames, with
// alpha, size, rotation, mirroring and an animation over a range of frames.
#pragma once

#include <IObject2D.h>

inline constexpr IID IID_IKVRSprite = {0x739B418B, 0x4EF9, 0x4A9D, {0xAA, 0xB9, 0x73, 0xEB, 0x41, 0xED, 0xF4, 0xAB}};

struct IKVRSprite : public virtual IObject2D {
  // An unknown name takes the "default" texture; the size becomes one cell's.
  virtual HRESULT SetTexture(const char* name, int columns, int rows) = 0;
  virtual HRESULT IsPlaying(bool* out) = 0;
  virtual HRESULT SetLoop(bool loop) = 0;
  virtual HRESULT SetAnimationSpeed(float framesPerUnit) = 0;
  virtual HRESULT SetFrameRange(int first, int last) = 0;
  virtual HRESULT SetFrame(int index) = 0;
  virtual HRESULT GetFrame(int* out) = 0;
  virtual HRESULT SetAlpha(uint8_t alpha) = 0;
  virtual HRESULT GetAlpha(uint8_t* out) = 0;
  virtual HRESULT SetSize(int width, int height) = 0;
  virtual HRESULT GetSize(KVR_Scenes::Point* out) = 0;
  // Turns the sprite about position + pivot when that point lies on it; otherwise moves it.
  virtual HRESULT SetRotation(float angle, const KVR_Scenes::Point* pivot) = 0;
  virtual HRESULT GetRotation(float* angle, KVR_Scenes::Point* pivot) = 0;
  virtual HRESULT ToggleFlipU() = 0;
  virtual HRESULT ToggleFlipV() = 0;
};
