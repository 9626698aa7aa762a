// CVector: a renderer vector image under a name; empty when the renderer gave none.
#pragma once

#include <IVector.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class CVector : public KVRObjectImpl<IVector, Counting::Counted, IID_IVector> {
 public:
  CVector(const char* name, IRenderer::IVectorImage* image);
  ~CVector() override;

  HRESULT GetRendererVectorImage(IRenderer::IVectorImage** out) override;

  IRenderer::IVectorImage* GetRendererImagePtr() const { return image_; }

 private:
  IRenderer::IVectorImage* image_ = nullptr;
};

}  // namespace KVR_Scenes
