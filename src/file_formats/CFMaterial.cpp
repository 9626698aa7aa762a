/*
 * Holds one MaterialData record, starting from lighting model 2, white ambient, diffuse and
 * specular colours and factors of 1, and copies it out whole.
 */
#include "CFMaterial.h"

CFMaterial::CFMaterial() : data() {
  data.lightingModel = 2;
  for (float& c : data.ambient) c = 1.0f;
  for (float& c : data.diffuse) c = 1.0f;
  for (float& c : data.specular) c = 1.0f;
  data.shininess = 1.0f;
  data.heightDeltaScale = 1.0f;
  data.heightScale = 1.0f;
}

HRESULT CFMaterial::GetData(MaterialData* out) {
  if (out == nullptr) return E_POINTER;
  *out = data;
  return S_OK;
}
