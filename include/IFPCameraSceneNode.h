// A first-person camera: moves in the horizontal plane (MoveUp straight up) and turns about its
// own axes; positive Pitch tilts the view down, positive Yaw turns it right. The view follows at
// the next Update. A move whose horizontal axis part is zero does nothing.
#pragma once

#include <ICameraSceneNode.h>

inline constexpr IID IID_IFPCameraSceneNode = {
    0x1D0648C0, 0x8633, 0x4EB3, {0x9C, 0xAA, 0xA7, 0x44, 0x09, 0x9D, 0x00, 0x2F}};

struct IFPCameraSceneNode : public virtual ICameraSceneNode {
  virtual HRESULT MoveRight(float amount) = 0;
  virtual HRESULT MoveUp(float amount) = 0;
  virtual HRESULT MoveBack(float amount) = 0;
  virtual HRESULT Pitch(float angle) = 0;
  virtual HRESULT Yaw(float angle) = 0;
  virtual HRESULT Roll(float angle) = 0;
};
