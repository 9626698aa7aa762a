// A light source: a plain record of light settings with setters, read by the light passes at
// every scene rendering. Changing a setting never sets a scene's rebuild flag.
#pragma once

#include <cmath>

#include "../CKVRRenderer.h"

class CKVRRenderer::CD3D9LightSource final : public CRefCount,
                                             public smart_pointers::CParentPtr<CKVRRenderer>,
                                             public IRenderer::ILightSource {
 public:
  explicit CD3D9LightSource(CKVRRenderer* renderer) : CParentPtr(renderer) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT SetType(LightType type) override;
  HRESULT SetPosition(const float position[3]) override;
  HRESULT SetDirection(const float direction[3]) override;
  HRESULT SetRange(float range) override;
  HRESULT SetConstantAttenuation(float factor) override;
  HRESULT SetLinearAttenuation(float factor) override;
  HRESULT SetQuadraticAttenuation(float factor) override;
  HRESULT SetDiffuse(const float rgb[3]) override;
  HRESULT SetSpecular(const float rgb[3]) override;
  HRESULT SetEnabled(bool enabled) override;
  HRESULT SetCastShadow(bool cast) override;

  CKVRRenderer* Renderer() const { return GetParent(); }

  LightType type = LIGHT_TYPE_POINT;
  D3DXVECTOR3 position{0, 0, 0};
  D3DXVECTOR3 direction{0, 0, 1};  // unit length, or zero after a zero vector was set
  float range = HUGE_VALF;
  float constant_attenuation = 0;
  float linear_attenuation = 0;
  float quadratic_attenuation = 0;
  D3DXVECTOR3 diffuse{0, 0, 0};
  D3DXVECTOR3 specular{0, 0, 0};
  bool enabled = true;
  bool cast_shadow = false;
};
