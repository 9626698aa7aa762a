// The renderer's materials: a standard material is a plain holder of the values the 3D path
// reads at draw time (lighting model and techniques select the effect variant; colours,
// scales, filter and textures go to the shared effect parameters; the alpha values to the
// render states). A material texture wraps one of the renderer's textures for a material slot.
#pragma once

#include "CKVRRenderer.h"

class CKVRRenderer::CD3D9MaterialTexture final : public CRefCount,
                                                 public smart_pointers::CParentPtr<CKVRRenderer>,
                                                 public IRenderer::IMaterialTexture {
 public:
  explicit CD3D9MaterialTexture(CKVRRenderer* renderer) : CParentPtr(renderer) {}
  ~CD3D9MaterialTexture() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT SetTexture(ITexture2D* texture) override;

  CD3D9Texture2D* texture = nullptr;
};

class CKVRRenderer::CD3D9StandardMaterial final : public CRefCount,
                                                  public smart_pointers::CParentPtr<CKVRRenderer>,
                                                  public IRenderer::IStandardMaterial {
 public:
  explicit CD3D9StandardMaterial(CKVRRenderer* renderer) : CParentPtr(renderer) {}
  ~CD3D9StandardMaterial() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT SetLightingModel(int32_t model) override;
  HRESULT SetNormalTechnique(int32_t technique) override;
  HRESULT SetParallaxTechnique(int32_t technique) override;
  HRESULT SetAmbient(const float rgba[4]) override;
  HRESULT SetDiffuse(const float rgb[3]) override;
  HRESULT SetSpecular(const float rgb[3]) override;
  HRESULT SetShininess(float shininess) override;
  HRESULT SetAmbientDiffuseTexture(IUnknown* materialTexture) override;
  HRESULT SetSpecularTexture(IUnknown* materialTexture) override;
  HRESULT SetNormalTexture(IUnknown* materialTexture) override;
  HRESULT SetHeightTexture(IUnknown* materialTexture) override;
  HRESULT SetHeightDeltaScale(float scale) override;
  HRESULT SetHeightScale(float scale) override;
  HRESULT SetAnisotropicFilter(bool on) override;
  HRESULT SetAlphaTest(bool on) override;
  HRESULT SetReceiveShadows(bool on) override;

  int32_t lighting_model = 0;     // 0 ambient, 1 Lambert, 2 Phong
  int32_t normal_technique = 0;   // 0 vertex normal, 1 normal map, 2 height map (4 samples)
  int32_t parallax_technique = 0; // 0 none, 1 sphere, 2 plane
  float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float diffuse[3] = {1.0f, 1.0f, 1.0f};
  float specular[3] = {1.0f, 1.0f, 1.0f};
  float shininess = 1.0f;
  IUnknown* ambient_diffuse_texture = nullptr;
  IUnknown* specular_texture = nullptr;
  IUnknown* normal_texture = nullptr;
  IUnknown* height_texture = nullptr;
  float height_delta_scale = 1.0f;
  float height_scale = 1.0f;
  uint32_t tex_filter = D3DTEXF_LINEAR;
  uint32_t alpha_test = 0;
  uint32_t alpha_ref = 127;
  uint32_t alpha_func = D3DCMP_GREATER;
  uint8_t receive_shadows = 0;

 private:
  HRESULT SetSlot(IUnknown*& slot, IUnknown* materialTexture);
};
