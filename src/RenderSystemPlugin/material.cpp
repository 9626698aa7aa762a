// Standard materials and material textures: value holders with one setter per value, checked
// by nothing but the render path that reads them at draw time.
#include "material.h"

#include <algorithm>

#include "IUnknown_functions_definitions.h"
#include "renderer_log.h"
#include "texture.h"

// Releases the reference that SetTexture took.
CKVRRenderer::CD3D9MaterialTexture::~CD3D9MaterialTexture() {
  if (texture) texture->Release();
}

KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CD3D9MaterialTexture, IRenderer::IMaterialTexture,
                           IID_IRenderer_IMaterialTexture, GetParent()->GetLogger())

HRESULT CKVRRenderer::CD3D9MaterialTexture::SetTexture(ITexture2D* given) {
  return KVR_GUARD(GetParent()->logger, [&]() -> HRESULT {
    // The render path uses the texture object directly: only this renderer's own textures.
    CD3D9Texture2D* own = given ? dynamic_cast<CD3D9Texture2D*>(given) : nullptr;
    // Null clears the slot. A texture of another type or of another renderer is refused and leaves
    // the held texture unchanged.
    if (given && (!own || own->GetParent() != GetParent())) return E_INVALIDARG;
    if (texture) texture->Release();
    texture = nullptr;
    if (own) {
      // The reference is taken through the ITexture2D interface of the accepted texture.
      static_cast<IRenderer::ITexture2D*>(own)->AddRef();
      texture = own;
    }
    return S_OK;
  });
}

CKVRRenderer::CD3D9StandardMaterial::~CD3D9StandardMaterial() {
  // Each of the four texture slots holds at most one reference, taken by SetSlot.
  for (IUnknown* slot : {ambient_diffuse_texture, specular_texture, normal_texture, height_texture})
    if (slot) slot->Release();
}

KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CD3D9StandardMaterial, IRenderer::IStandardMaterial,
                           IID_IRenderer_IStandardMaterial, GetParent()->GetLogger())

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetLightingModel(int32_t model) {
  // Stored unchecked, as are the other scalar values below.
  lighting_model = model;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetNormalTechnique(int32_t technique) {
  normal_technique = technique;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetParallaxTechnique(int32_t technique) {
  parallax_technique = technique;
  return S_OK;
}

// Ambient takes four components, while diffuse and specular take three each.
HRESULT CKVRRenderer::CD3D9StandardMaterial::SetAmbient(const float rgba[4]) {
  if (!rgba) return E_POINTER;
  std::copy(rgba, rgba + 4, ambient);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetDiffuse(const float rgb[3]) {
  if (!rgb) return E_POINTER;
  std::copy(rgb, rgb + 3, diffuse);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetSpecular(const float rgb[3]) {
  if (!rgb) return E_POINTER;
  std::copy(rgb, rgb + 3, specular);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetShininess(float value) {
  shininess = value;
  return S_OK;
}

// The held object is released first; setting the one already held works because the caller
// holds a reference of its own.
HRESULT CKVRRenderer::CD3D9StandardMaterial::SetSlot(IUnknown*& slot, IUnknown* materialTexture) {
  return KVR_GUARD(GetParent()->logger, [&]() -> HRESULT {
    // Any IUnknown is accepted, whether or not it is a material texture; null empties the slot.
    if (slot) slot->Release();
    slot = nullptr;
    if (materialTexture) {
      materialTexture->AddRef();
      slot = materialTexture;
    }
    return S_OK;
  });
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetAmbientDiffuseTexture(IUnknown* materialTexture) {
  return SetSlot(ambient_diffuse_texture, materialTexture);
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetSpecularTexture(IUnknown* materialTexture) {
  return SetSlot(specular_texture, materialTexture);
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetNormalTexture(IUnknown* materialTexture) {
  return SetSlot(normal_texture, materialTexture);
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetHeightTexture(IUnknown* materialTexture) {
  return SetSlot(height_texture, materialTexture);
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetHeightDeltaScale(float scale) {
  height_delta_scale = scale;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetHeightScale(float scale) {
  height_scale = scale;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetAnisotropicFilter(bool on) {
  // Only these two filters can result from this setter.
  tex_filter = on ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetAlphaTest(bool on) {
  // The byte as given: any value other than 0 enables the test.
  alpha_test = *reinterpret_cast<const uint8_t*>(&on);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9StandardMaterial::SetReceiveShadows(bool on) {
  // Stored as 0 or 1.
  receive_shadows = on ? 1 : 0;
  return S_OK;
}

HRESULT CKVRRenderer::CreateMaterialTexture(IMaterialTexture** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    *out = new CD3D9MaterialTexture(this);
    return S_OK;
  });
}

// Creates the same object as CreateMaterialTexture.
HRESULT CKVRRenderer::CreateMaterialTexture2(IMaterialTexture** out) { return CreateMaterialTexture(out); }

HRESULT CKVRRenderer::CreateStandardMaterial(IStandardMaterial** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    *out = new CD3D9StandardMaterial(this);
    return S_OK;
  });
}
