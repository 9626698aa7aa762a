// The simple sky box's list of sky instances; the sky box pass lives with RenderScene.
#include "skybox.h"

using SkyInstanceHandle = CKVRRenderer::CD3D9IterHandle<CD3D9SimpleSkyBox, CSimpleSkyInstance>;

KVR_DEFINE_QUERY_INTERFACE(CD3D9SimpleSkyBox, IRenderer::ISimpleSkyBox, IID_IRenderer_ISimpleSkyBox,
                           GetParent()->GetLogger())

HRESULT CD3D9SimpleSkyBox::AddInstance(IRenderer::ISimpleSkyInstance* instance, IUnknown** handle) {
  if (!handle) return E_POINTER;
  *handle = nullptr;
  if (!instance) return E_POINTER;
  auto* own = dynamic_cast<CSimpleSkyInstance*>(instance);
  if (!own || own->Renderer() != GetParent()) return E_INVALIDARG;
  return KVR_GUARD(GetParent()->GetLogger(), [&]() -> HRESULT {
    *handle = new SkyInstanceHandle(this, instances, own);
    return S_OK;
  });
}
