// Instances: the option mixins (one setting each, sharing the object's count and renderer
// reference through virtual bases), the mesh-instance base with its mesh and model-space box,
// mesh instances, sky instances and the 2D and 3D vector image instances. The render path reads
// the fields directly; changing a setting never sets a scene's rebuild flag.
#pragma once

#include "../CKVRRenderer.h"
#include "../texture.h"
#include "../vector_image.h"
#include "AABB.h"

#define KVR_RENDERER_MIXIN_BASES \
  public virtual CRefCount, public virtual smart_pointers::CParentPtr<CKVRRenderer>

class CInstanceTransform : KVR_RENDERER_MIXIN_BASES, public virtual IRenderer::IInstanceTransform {
 public:
  explicit CInstanceTransform(CKVRRenderer* renderer) : CParentPtr(renderer) {}
  HRESULT SetTransform(const float world4x3[12]) override;
  bool QueryLink(REFIID iid, bool answersUnknown, void** out);

  D3DXMATRIX world_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class CInstanceVisible : KVR_RENDERER_MIXIN_BASES, public virtual IRenderer::IInstanceVisible {
 public:
  explicit CInstanceVisible(CKVRRenderer* renderer) : CParentPtr(renderer) {}
  HRESULT SetVisible(bool on) override;
  bool QueryLink(REFIID iid, bool answersUnknown, void** out);

  uint8_t visible = 1;
};

class CInstanceCulling : KVR_RENDERER_MIXIN_BASES, public virtual IRenderer::IInstanceCulling {
 public:
  explicit CInstanceCulling(CKVRRenderer* renderer) : CParentPtr(renderer) {}
  HRESULT SetCulling(bool on) override;
  bool QueryLink(REFIID iid, bool answersUnknown, void** out);

  uint8_t culling = 0;
};

class CInstanceFill : KVR_RENDERER_MIXIN_BASES, public virtual IRenderer::IInstanceFill {
 public:
  explicit CInstanceFill(CKVRRenderer* renderer) : CParentPtr(renderer) {}
  HRESULT SetWireframe(bool on) override;
  bool QueryLink(REFIID iid, bool answersUnknown, void** out);

  uint32_t fill_mode = D3DFILL_SOLID;
};

class CInstanceFaceCull : KVR_RENDERER_MIXIN_BASES, public virtual IRenderer::IInstanceFaceCull {
 public:
  explicit CInstanceFaceCull(CKVRRenderer* renderer) : CParentPtr(renderer) {}
  HRESULT SetFaceCull(int32_t mode) override;
  bool QueryLink(REFIID iid, bool answersUnknown, void** out);

  uint32_t cull_mode = D3DCULL_NONE;
};

#undef KVR_RENDERER_MIXIN_BASES

// Mesh and sky instances: the five mixins, the mesh fixed at creation and its box.
class CInstanceBase : public CInstanceTransform,
                      public CInstanceVisible,
                      public CInstanceCulling,
                      public CInstanceFill,
                      public CInstanceFaceCull,
                      public virtual IRenderer::IInstanceBase {
 public:
  explicit CInstanceBase(CKVRRenderer* renderer);
  ~CInstanceBase() override;

  HRESULT GetBoundingBox(float minimum[3], float maximum[3]) override;
  HRESULT Reserved1(uint32_t unused) override;
  // IInstanceBase, then the mixins in order (the first answers IUnknown).
  bool QueryChain(REFIID iid, void** out, bool& byMixin);

  CKVRRenderer* Renderer() const { return CParentPtr<CKVRRenderer>::GetParent(); }

  IRenderer::IMesh* mesh = nullptr;  // counted
  AxisAlignedBox box;
};

class CInstance final : public CInstanceBase, public IRenderer::IInstance {
 public:
  explicit CInstance(CKVRRenderer* renderer) : CParentPtr(renderer), CInstanceBase(renderer) {}
  ~CInstance() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT SetMaterial(IUnknown* material) override;
  HRESULT SetCastShadow(bool cast) override;

  IUnknown* material = nullptr;  // counted; drawn with only when it is a standard material
  uint8_t cast_shadow = 0;
};

class CSimpleSkyInstance final : public CInstanceBase, public IRenderer::ISimpleSkyInstance {
 public:
  explicit CSimpleSkyInstance(CKVRRenderer* renderer) : CParentPtr(renderer), CInstanceBase(renderer) {}
  ~CSimpleSkyInstance() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT SetTexture(IRenderer::ITexture2D* texture) override;

  CKVRRenderer::CD3D9Texture2D* texture = nullptr;  // counted; not drawn without one
};

// The image a vector image instance draws, held from construction to destruction.
class CVectorImageInstanceBase : public CInstanceVisible, public CInstanceCulling {
 public:
  CVectorImageInstanceBase(CKVRRenderer* renderer, CKVRRenderer::CVectorImage* image);
  ~CVectorImageInstanceBase() override;

  CKVRRenderer* Renderer() const { return CParentPtr<CKVRRenderer>::GetParent(); }

  CKVRRenderer::CVectorImage* image;
};

class CVectorImageInstance3D final : public CVectorImageInstanceBase,
                                     public CInstanceTransform,
                                     public IRenderer::IVectorImageInstance3D {
 public:
  CVectorImageInstance3D(CKVRRenderer* renderer, CKVRRenderer::CVectorImage* image)
      : CParentPtr(renderer), CVectorImageInstanceBase(renderer, image), CInstanceTransform(renderer) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
};

class CVectorImageInstance2D final : public CVectorImageInstanceBase, public IRenderer::IVectorImageInstance2D {
 public:
  CVectorImageInstance2D(CKVRRenderer* renderer, CKVRRenderer::CVectorImage* image)
      : CParentPtr(renderer), CVectorImageInstanceBase(renderer, image) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT SetPosition(float x, float y) override;
  HRESULT SetSize(float size) override;

  float position[2] = {0, 0};
  float size = 1.0f;
};
