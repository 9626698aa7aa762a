/*
 * Holds one counted reference to a renderer vector image from construction to destruction, and
 * gives each caller its own reference through QueryInterface.
 */
#include "VectorRes.h"

namespace KVR_Scenes {

CVector::CVector(const char* name, IRenderer::IVectorImage* image)
    : KVRObjectImpl(name, OBJECT_TYPE_VECTOR), image_(image) {
  if (image_ != nullptr)
    image_->AddRef();
  else
    KVR_LOG_ENTRY("Failed to create vector data resource **" + name_ + "**.", LOG_MINOR);
}

CVector::~CVector() { ReleaseAndClear(image_); }

HRESULT CVector::GetRendererVectorImage(IRenderer::IVectorImage** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // *out has already been cleared, so a caller of an empty resource never keeps a stale pointer.
  if (image_ == nullptr) return E_FAIL;
  return image_->QueryInterface(IID_IRenderer_IVectorImage, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
