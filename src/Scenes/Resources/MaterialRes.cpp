/*
 * Pairs a renderer standard material with four texture stages. Each stage holds a renderer
 * material texture and a reference to the CTexture it shows. SetTexture fetches a named texture
 * from the texture manager, and for each selected stage it unbinds the old texture, creates the
 * stage's material texture if needed, binds the new one and plugs it into the renderer slot.
 * ClearTexture undoes this, and a stage below 0 means all stages for both calls. The colour and
 * technique setters forward to the renderer material.
 */
#include "MaterialRes.h"

#include "../TextureManager.h"

namespace KVR_Scenes {

namespace {

// The stages a stage number selects: below 0 all four; false when it is above 3.
bool StageRange(int stage, int& first, int& last) {
  if (stage > CMaterial::kStageCount - 1) return false;
  // For stage -1 the range is 0..3, for stage 2 it is 2..2, and stage 4 is rejected.
  first = stage < 0 ? 0 : stage;
  last = stage < 0 ? CMaterial::kStageCount - 1 : stage;
  return true;
}

}  // namespace

CMaterial::CMaterial(const char* name) : KVRObjectImpl(name, OBJECT_TYPE_MATERIAL) {
  if (g_module.renderer == nullptr || FAILED(g_module.renderer->CreateStandardMaterial(&material_)) ||
      material_ == nullptr) {
    ReleaseAndClear(material_);
    KVR_LOG_ENTRY("Failed to create IStandartMaterial for **" + name_ + "** material.", LOG_ERROR);
    return;
  }
  // Stage 0 starts on the "default" texture. If no such texture exists, the call fails and the
  // stage stays empty.
  SetTexture(0, "default");
}

CMaterial::~CMaterial() {
  // Every stage is unbound while the renderer material still exists, and only then is the material
  // released.
  ClearTexture(-1);
  ReleaseAndClear(material_);
}

void CMaterial::SetRendererSlot(int stage, IRenderer::IMaterialTexture* materialTexture) {
  if (material_ == nullptr) return;
  // Callers only pass 0..3, so the default branch is stage 3, the height slot.
  switch (stage) {
    case 0: material_->SetAmbientDiffuseTexture(materialTexture); break;
    case 1: material_->SetSpecularTexture(materialTexture); break;
    case 2: material_->SetNormalTexture(materialTexture); break;
    default: material_->SetHeightTexture(materialTexture); break;
  }
}

HRESULT CMaterial::SetTexture(int stage, const char* textureName) {
  // Get returns a new reference, which is released at the end whatever happens.
  CTexture* texture = TextureManager::GetInstance()->Get(textureName != nullptr ? textureName : "");
  if (texture == nullptr) return E_FAIL;
  IRenderer::ITexture2D* rendererTexture = nullptr;
  int first = 0, last = 0;
  HRESULT result = S_OK;
  // A failure here skips the loop and goes straight to the releases below.
  if (FAILED(texture->GetRendererTexture(&rendererTexture)) || !StageRange(stage, first, last)) result = E_FAIL;
  for (int s = first; SUCCEEDED(result) && s <= last; ++s) {
    Stage& slot = stages_[s];
    if (slot.texture != nullptr) {
      // The old texture is detached from the material texture before its reference is dropped.
      slot.materialTexture->SetTexture(nullptr);
      ReleaseAndClear(slot.texture);
    }
    // A stage's material texture is created only on first use and is then reused by later calls.
    if (slot.materialTexture == nullptr &&
        (g_module.renderer == nullptr || FAILED(g_module.renderer->CreateMaterialTexture(&slot.materialTexture)) ||
         slot.materialTexture == nullptr)) {
      ReleaseAndClear(slot.materialTexture);
      result = E_FAIL;
      // For a stage below 0, stages before the failing one stay bound to the new texture.
      break;
    }
    // Each bound stage holds its own reference, so binding all four adds four references.
    texture->AddRef();
    slot.texture = texture;
    slot.materialTexture->SetTexture(rendererTexture);
    SetRendererSlot(s, slot.materialTexture);
  }
  // The local reference from GetRendererTexture is dropped; the material texture was given the
  // pointer above.
  ReleaseAndClear(rendererTexture);
  texture->Release();
  return result;
}

HRESULT CMaterial::GetTexture(int stage, ITexture** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Unlike SetTexture and ClearTexture, a negative stage is refused here.
  if (stage < 0 || stage >= kStageCount || stages_[stage].texture == nullptr) return E_FAIL;
  return stages_[stage].texture->QueryInterface(IID_ITexture, reinterpret_cast<void**>(out));
}

HRESULT CMaterial::ClearTexture(int stage) {
  int first = 0, last = 0;
  if (!StageRange(stage, first, last)) return E_FAIL;
  for (int s = first; s <= last; ++s) {
    Stage& slot = stages_[s];
    // The texture reference is dropped even when the stage has no material texture.
    ReleaseAndClear(slot.texture);
    if (slot.materialTexture != nullptr) {
      slot.materialTexture->SetTexture(nullptr);
      ReleaseAndClear(slot.materialTexture);
      // The renderer slot is emptied only for stages that had a material texture.
      SetRendererSlot(s, nullptr);
    }
  }
  return S_OK;
}

// Without a renderer material, each setter returns E_FAIL instead of forwarding.
HRESULT CMaterial::SetAmbient(const float rgba[4]) { return material_ ? material_->SetAmbient(rgba) : E_FAIL; }
HRESULT CMaterial::SetDiffuse(const float rgb[3]) { return material_ ? material_->SetDiffuse(rgb) : E_FAIL; }
HRESULT CMaterial::SetSpecular(const float rgb[3]) { return material_ ? material_->SetSpecular(rgb) : E_FAIL; }
HRESULT CMaterial::SetShininess(float shininess) { return material_ ? material_->SetShininess(shininess) : E_FAIL; }
HRESULT CMaterial::SetAnisotropicFilter(bool on) { return material_ ? material_->SetAnisotropicFilter(on) : E_FAIL; }
HRESULT CMaterial::SetAlphaTest(bool on) { return material_ ? material_->SetAlphaTest(on) : E_FAIL; }
HRESULT CMaterial::SetNormalTechnique(int technique) {
  return material_ ? material_->SetNormalTechnique(technique) : E_FAIL;
}
HRESULT CMaterial::SetParallaxTechnique(int technique) {
  return material_ ? material_->SetParallaxTechnique(technique) : E_FAIL;
}
HRESULT CMaterial::SetHeightDeltaScale(float scale) {
  return material_ ? material_->SetHeightDeltaScale(scale) : E_FAIL;
}
HRESULT CMaterial::SetHeightScale(float scale) { return material_ ? material_->SetHeightScale(scale) : E_FAIL; }
HRESULT CMaterial::SetLightingModel(int model) { return material_ ? material_->SetLightingModel(model) : E_FAIL; }
HRESULT CMaterial::SetReceiveShadows(bool on) { return material_ ? material_->SetReceiveShadows(on) : E_FAIL; }

HRESULT CMaterial::GetRendererMaterial(IRenderer::IStandardMaterial** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (material_ == nullptr) return E_FAIL;
  // The caller receives a reference of their own.
  return material_->QueryInterface(IID_IRenderer_IStandardMaterial, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
