// The simple sky box: the sky instances a scene draws first, in the order of addition, each held
// through a membership handle.
#pragma once

#include "instance.h"
#include "membership.h"

class CD3D9SimpleSkyBox final : public CRefCount,
                                public smart_pointers::CParentPtr<CKVRRenderer>,
                                public IRenderer::ISimpleSkyBox {
 public:
  explicit CD3D9SimpleSkyBox(CKVRRenderer* renderer) : CParentPtr(renderer) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT AddInstance(IRenderer::ISimpleSkyInstance* instance, IUnknown** handle) override;

  CKVRRenderer* Renderer() const { return GetParent(); }

  ItemList<CSimpleSkyInstance> instances;
};
