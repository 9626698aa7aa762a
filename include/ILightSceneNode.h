// A mesh node that shows the "cube" and owns a renderer light, which follows the node's world
// position. Each setter forwards to the light, or answers E_FAIL when the node has none.
#pragma once

#include <IMeshSceneNode.h>

inline constexpr IID IID_ILightSceneNode = {
    0x6178F7EA, 0x2E1E, 0x49F9, {0x88, 0x53, 0x58, 0x09, 0xC8, 0x53, 0xD7, 0x1D}};

struct ILightSceneNode : public virtual IMeshSceneNode {
  virtual HRESULT SetType(LightType type) = 0;
  // Stored normalised; a zero vector is refused (E_FAIL) and the direction kept.
  virtual HRESULT SetDirection(const KVR_Scenes::Vector4* direction) = 0;
  virtual HRESULT SetConstantAttenuation(float factor) = 0;
  virtual HRESULT SetLinearAttenuation(float factor) = 0;
  virtual HRESULT SetQuadraticAttenuation(float factor) = 0;
  virtual HRESULT SetDiffuse(const float rgb[3]) = 0;
  virtual HRESULT SetSpecular(const float rgb[3]) = 0;
  virtual HRESULT SetRange(float range) = 0;
  virtual HRESULT SetEnabled(bool enabled) = 0;
  virtual HRESULT GetRendererLight(IRenderer::ILightSource** out) = 0;
  virtual HRESULT GetLightHandle(IUnknown** out) = 0;
};
