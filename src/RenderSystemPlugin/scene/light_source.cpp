// Light source setters: each stores its argument; the direction is stored normalised (a zero
// vector stays zero).
#include "light_source.h"

#include "../IUnknown_functions_definitions.h"

// QueryInterface is generated by the shared macro and reports through the renderer's logger.
KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CD3D9LightSource, IRenderer::ILightSource, IID_IRenderer_ILightSource,
                           GetParent()->GetLogger())

HRESULT CKVRRenderer::CD3D9LightSource::SetType(LightType value) {
  // Stored without checking that it is one of the known LightType values.
  type = value;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetPosition(const float value[3]) {
  if (!value) return E_POINTER;
  // Any three floats are kept as given, including non-finite ones.
  position = D3DXVECTOR3(value[0], value[1], value[2]);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetDirection(const float value[3]) {
  if (!value) return E_POINTER;
  direction = D3DXVECTOR3(value[0], value[1], value[2]);
  // Normalised in place: (3, 0, 4) becomes (0.6, 0, 0.8).
  D3DXVec3Normalize(&direction, &direction);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetRange(float value) {
  // Any float is kept, including the infinite default. The reach tests square the range or take
  // its absolute value, so -5 reaches as far as 5.
  range = value;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetConstantAttenuation(float value) {
  constant_attenuation = value;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetLinearAttenuation(float value) {
  linear_attenuation = value;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetQuadraticAttenuation(float value) {
  quadratic_attenuation = value;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetDiffuse(const float rgb[3]) {
  // A null colour returns E_POINTER and keeps the previous value.
  if (!rgb) return E_POINTER;
  diffuse = D3DXVECTOR3(rgb[0], rgb[1], rgb[2]);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetSpecular(const float rgb[3]) {
  if (!rgb) return E_POINTER;
  specular = D3DXVECTOR3(rgb[0], rgb[1], rgb[2]);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetEnabled(bool on) {
  enabled = on;
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9LightSource::SetCastShadow(bool on) {
  cast_shadow = on;
  return S_OK;
}
