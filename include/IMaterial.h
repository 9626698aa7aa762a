// A named material of the scenes plugin: a renderer standard material with four texture stages
// (0 ambient-diffuse, 1 specular, 2 normal, 3 height), each bound to a named texture. A stage
// below 0 means all four. The setters answer E_FAIL when the renderer refused the material.
#pragma once

#include <IRenderer.h>
#include <ITexture.h>

inline constexpr IID IID_IMaterial = {0x10200473, 0xF649, 0x4249, {0x97, 0xCB, 0x44, 0xA0, 0xB8, 0x00, 0x86, 0xA6}};

struct IMaterial : public IKVRObject {
  virtual HRESULT SetTexture(int stage, const char* textureName) = 0;
  virtual HRESULT GetTexture(int stage, ITexture** out) = 0;
  virtual HRESULT ClearTexture(int stage) = 0;
  virtual HRESULT SetAmbient(const float rgba[4]) = 0;
  virtual HRESULT SetDiffuse(const float rgb[3]) = 0;
  virtual HRESULT SetSpecular(const float rgb[3]) = 0;
  virtual HRESULT SetShininess(float shininess) = 0;
  virtual HRESULT SetAnisotropicFilter(bool on) = 0;
  virtual HRESULT SetAlphaTest(bool on) = 0;
  virtual HRESULT SetNormalTechnique(int technique) = 0;
  virtual HRESULT SetParallaxTechnique(int technique) = 0;
  virtual HRESULT SetHeightDeltaScale(float scale) = 0;
  virtual HRESULT SetHeightScale(float scale) = 0;
  virtual HRESULT SetLightingModel(int model) = 0;
  virtual HRESULT SetReceiveShadows(bool on) = 0;
  virtual HRESULT GetRendererMaterial(IRenderer::IStandardMaterial** out) = 0;
};
