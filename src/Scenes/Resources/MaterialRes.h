// CMaterial: a renderer standard material with four texture stages, each a renderer material
// texture bound to a named texture resource. Without a renderer material the setters fail.
#pragma once

#include <IMaterial.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class CTexture;

class CMaterial : public KVRObjectImpl<IMaterial, Counting::Counted, IID_IMaterial> {
 public:
  explicit CMaterial(const char* name);
  ~CMaterial() override;

  HRESULT SetTexture(int stage, const char* textureName) override;
  HRESULT GetTexture(int stage, ITexture** out) override;
  HRESULT ClearTexture(int stage) override;
  HRESULT SetAmbient(const float rgba[4]) override;
  HRESULT SetDiffuse(const float rgb[3]) override;
  HRESULT SetSpecular(const float rgb[3]) override;
  HRESULT SetShininess(float shininess) override;
  HRESULT SetAnisotropicFilter(bool on) override;
  HRESULT SetAlphaTest(bool on) override;
  HRESULT SetNormalTechnique(int technique) override;
  HRESULT SetParallaxTechnique(int technique) override;
  HRESULT SetHeightDeltaScale(float scale) override;
  HRESULT SetHeightScale(float scale) override;
  HRESULT SetLightingModel(int model) override;
  HRESULT SetReceiveShadows(bool on) override;
  HRESULT GetRendererMaterial(IRenderer::IStandardMaterial** out) override;

  static constexpr int kStageCount = 4;

 private:
  struct Stage {
    IRenderer::IMaterialTexture* materialTexture = nullptr;
    CTexture* texture = nullptr;
  };

  // The renderer material's slot of that stage.
  void SetRendererSlot(int stage, IRenderer::IMaterialTexture* materialTexture);

  IRenderer::IStandardMaterial* material_ = nullptr;
  Stage stages_[kStageCount];
};

}  // namespace KVR_Scenes
