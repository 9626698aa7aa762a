// Instances: the option setters, the QueryInterface chains (the instance's own interface, then
// IInstanceBase, then the mixins in order, the first mixin answering IUnknown), sky instance
// textures and the Create operations of mesh, sky and vector image instances.
#include "instance.h"

#include <cstring>

#include "../IUnknown_functions_definitions.h"
#include "../mesh.h"
#include "../renderer_log.h"

namespace {

// A 4x3 matrix (the first three columns of four rows) as a full matrix with fourth column
// (0, 0, 0, 1).
void Expand4x3(const float m[12], D3DXMATRIX& out) {
  // Each input row fills three columns: row 2, column 1 takes m[7]. The last input row, m[9] to
  // m[11], becomes the translation row, and only m[3][3] gets 1.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) out.m[row][column] = m[row * 3 + column];
    out.m[row][3] = row == 3 ? 1.0f : 0.0f;
  }
}

// Hands out the interface a link found: mixin links report from the shared header, the
// others from here.
HRESULT Answer(IUnknown* unknown, bool byMixin, ILogger* const& logger) {
  // Either branch adds the reference through the pointer the caller passed in, not through *out.
  // The mixins share one virtual count, so every interface pointer counts the same object.
  if (byMixin) return KvrAddRefGuarded(unknown, logger);
  return KVR_GUARD(logger, [&]() -> HRESULT {
    unknown->AddRef();
    return S_OK;
  });
}

// The renderer's own mesh behind the interface, or null.
CKVRRenderer::CD3D9MeshBase* OwnMesh(CKVRRenderer* renderer, IRenderer::IMesh* mesh) {
  // The cast rejects meshes of other implementations and the parent comparison rejects meshes of
  // another renderer; the caller turns either null into E_INVALIDARG.
  auto* own = dynamic_cast<CKVRRenderer::CD3D9MeshBase*>(mesh);
  return own && own->GetParent() == renderer ? own : nullptr;
}

CKVRRenderer::CVectorImage* OwnImage(CKVRRenderer* renderer, IRenderer::IVectorImage* image) {
  auto* own = dynamic_cast<CKVRRenderer::CVectorImage*>(image);
  return own && own->GetParent() == renderer ? own : nullptr;
}

// CreateInstance and CreateSimpleSkyInstance: the instance is handed out before its box is
// computed and stays handed out when that fails.
template <typename Instance, typename Interface>
HRESULT CreateMeshInstance(CKVRRenderer* renderer, IRenderer::IMesh* mesh, Interface** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!mesh) return E_POINTER;
  if (!OwnMesh(renderer, mesh)) return E_INVALIDARG;
  return KVR_GUARD(renderer->GetLogger(), [&]() -> HRESULT {
    auto* instance = new Instance(renderer);
    *out = instance;
    // This reference is the one ~CInstanceBase releases, so it is taken before the mesh is stored.
    mesh->AddRef();
    instance->mesh = mesh;
    // The box computation's result becomes the Create result, while *out already holds the
    // instance.
    return ComputeMeshBox(mesh, *renderer, instance->box);
  });
}

template <typename Instance, typename Interface>
HRESULT CreateImageInstance(CKVRRenderer* renderer, IRenderer::IVectorImage* image, Interface** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!image) return S_OK;
  CKVRRenderer::CVectorImage* own = OwnImage(renderer, image);
  if (!own) return E_INVALIDARG;
  return KVR_GUARD(renderer->GetLogger(), [&]() -> HRESULT {
    *out = new Instance(renderer, own);
    return S_OK;
  });
}

}  // namespace

// ---- mixins ----

HRESULT CInstanceTransform::SetTransform(const float world4x3[12]) {
  if (!world4x3) return E_POINTER;
  // All sixteen entries are rewritten, so no part of an earlier transform survives.
  Expand4x3(world4x3, world_matrix);
  return S_OK;
}

bool CInstanceTransform::QueryLink(REFIID iid, bool answersUnknown, void** out) {
  return KvrMixinLink<IRenderer::IInstanceTransform>(this, iid, IID_IRenderer_IInstanceTransform, answersUnknown, out);
}

HRESULT CInstanceVisible::SetVisible(bool on) {
  visible = on;
  return S_OK;
}

bool CInstanceVisible::QueryLink(REFIID iid, bool answersUnknown, void** out) {
  return KvrMixinLink<IRenderer::IInstanceVisible>(this, iid, IID_IRenderer_IInstanceVisible, answersUnknown, out);
}

HRESULT CInstanceCulling::SetCulling(bool on) {
  culling = on;
  return S_OK;
}

bool CInstanceCulling::QueryLink(REFIID iid, bool answersUnknown, void** out) {
  return KvrMixinLink<IRenderer::IInstanceCulling>(this, iid, IID_IRenderer_IInstanceCulling, answersUnknown, out);
}

HRESULT CInstanceFill::SetWireframe(bool on) {
  // Only the argument's low byte counts, whatever the caller's bool holds.
  unsigned char low;
  std::memcpy(&low, &on, 1);
  fill_mode = low ? D3DFILL_WIREFRAME : D3DFILL_SOLID;
  return S_OK;
}

bool CInstanceFill::QueryLink(REFIID iid, bool answersUnknown, void** out) {
  return KvrMixinLink<IRenderer::IInstanceFill>(this, iid, IID_IRenderer_IInstanceFill, answersUnknown, out);
}

HRESULT CInstanceFaceCull::SetFaceCull(int32_t mode) {
  static const uint32_t kModes[] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
  // Modes 0, 1 and 2 pick none, clockwise and counter-clockwise. Any other value, such as -1 or 3,
  // keeps the current mode and still returns S_OK.
  if (mode >= 0 && mode <= 2) cull_mode = kModes[mode];
  return S_OK;
}

bool CInstanceFaceCull::QueryLink(REFIID iid, bool answersUnknown, void** out) {
  return KvrMixinLink<IRenderer::IInstanceFaceCull>(this, iid, IID_IRenderer_IInstanceFaceCull, answersUnknown, out);
}

// ---- mesh and sky instances ----

CInstanceBase::CInstanceBase(CKVRRenderer* renderer)
    : CParentPtr(renderer),
      CInstanceTransform(renderer),
      CInstanceVisible(renderer),
      CInstanceCulling(renderer),
      CInstanceFill(renderer),
      CInstanceFaceCull(renderer) {}

CInstanceBase::~CInstanceBase() {
  // Releases the reference CreateMeshInstance took when it stored the mesh.
  if (mesh) mesh->Release();
}

HRESULT CInstanceBase::GetBoundingBox(float minimum[3], float maximum[3]) {
  if (!minimum || !maximum) return E_POINTER;
  std::memcpy(minimum, box.minimum, sizeof box.minimum);
  std::memcpy(maximum, box.maximum, sizeof box.maximum);
  // The box is copied out even when it is not valid; S_FALSE then tells the caller the values are
  // not a computed extent.
  return box.valid ? S_OK : S_FALSE;
}

// The argument is ignored and the call always succeeds.
HRESULT CInstanceBase::Reserved1(uint32_t) { return S_OK; }

bool CInstanceBase::QueryChain(REFIID iid, void** out, bool& byMixin) {
  // Cleared first so a hit on IInstanceBase takes Answer's non-mixin branch; it is set before the
  // mixin links are tried.
  byMixin = false;
  if (IsEqualIID(iid, IID_IRenderer_IInstanceBase)) {
    *out = static_cast<IRenderer::IInstanceBase*>(this);
    return true;
  }
  byMixin = true;
  // Only the transform link answers IUnknown, so a query for IUnknown yields the
  // IInstanceTransform pointer. The first link that matches ends the chain, so the order decides
  // which pointer is handed out.
  return CInstanceTransform::QueryLink(iid, true, out) || CInstanceVisible::QueryLink(iid, false, out) ||
         CInstanceCulling::QueryLink(iid, false, out) || CInstanceFill::QueryLink(iid, false, out) ||
         CInstanceFaceCull::QueryLink(iid, false, out);
}

CInstance::~CInstance() {
  if (material) material->Release();
}

HRESULT CInstance::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Stays false when the instance's own interface matches; QueryChain sets it for every other hit.
  bool byMixin = false;
  if (IsEqualIID(iid, IID_IRenderer_IInstance)) {
    *out = static_cast<IRenderer::IInstance*>(this);
  } else if (!QueryChain(iid, out, byMixin)) {
    return E_NOINTERFACE;
  }
  // Each successful query adds one reference, counted through IInstance whichever pointer *out
  // received.
  return Answer(static_cast<IRenderer::IInstance*>(this), byMixin, Renderer()->GetLogger());
}

HRESULT CInstance::SetMaterial(IUnknown* given) {
  // The caller's reference keeps the same material alive between the release and the new one.
  if (material) material->Release();
  material = nullptr;
  if (given) {
    given->AddRef();
    material = given;
  }
  return S_OK;
}

HRESULT CInstance::SetCastShadow(bool cast) {
  cast_shadow = cast;
  return S_OK;
}

CSimpleSkyInstance::~CSimpleSkyInstance() {
  // Released through ITexture2D, the interface through which SetTexture added the reference.
  if (texture) static_cast<IRenderer::ITexture2D*>(texture)->Release();
}

HRESULT CSimpleSkyInstance::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  bool byMixin = false;
  if (IsEqualIID(iid, IID_IRenderer_ISimpleSkyInstance)) {
    *out = static_cast<IRenderer::ISimpleSkyInstance*>(this);
  } else if (!QueryChain(iid, out, byMixin)) {
    return E_NOINTERFACE;
  }
  return Answer(static_cast<IRenderer::ISimpleSkyInstance*>(this), byMixin, Renderer()->GetLogger());
}

HRESULT CSimpleSkyInstance::SetTexture(IRenderer::ITexture2D* given) {
  return KVR_GUARD(Renderer()->GetLogger(), [&]() -> HRESULT {
    // The check runs before the old texture is released, so a call answered with E_INVALIDARG
    // keeps the current texture. A null argument clears it.
    auto* own = given ? dynamic_cast<CKVRRenderer::CD3D9Texture2D*>(given) : nullptr;
    if (given && (!own || own->GetParent() != Renderer())) return E_INVALIDARG;
    // When given is the current texture, the caller's reference keeps it alive between this
    // Release and the AddRef below.
    if (texture) static_cast<IRenderer::ITexture2D*>(texture)->Release();
    texture = nullptr;
    if (own) {
      given->AddRef();
      texture = own;
    }
    return S_OK;
  });
}

// ---- vector image instances ----

CVectorImageInstanceBase::CVectorImageInstanceBase(CKVRRenderer* renderer, CKVRRenderer::CVectorImage* image)
    : CParentPtr(renderer), CInstanceVisible(renderer), CInstanceCulling(renderer), image(image) {
  // Balanced by the Release in the destructor. CreateImageInstance constructs an instance only
  // with a non-null image of this renderer.
  static_cast<IRenderer::IVectorImage*>(image)->AddRef();
}

CVectorImageInstanceBase::~CVectorImageInstanceBase() { static_cast<IRenderer::IVectorImage*>(image)->Release(); }

HRESULT CVectorImageInstance3D::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Starts true, unlike mesh instances, because every hit other than the instance's own interface
  // comes from a mixin link.
  bool byMixin = true;
  if (IsEqualIID(iid, IID_IRenderer_IVectorImageInstance3D)) {
    *out = static_cast<IRenderer::IVectorImageInstance3D*>(this);
    byMixin = false;
  } else if (!CInstanceTransform::QueryLink(iid, true, out) && !CInstanceVisible::QueryLink(iid, false, out) &&
             !CInstanceCulling::QueryLink(iid, false, out)) {
    return E_NOINTERFACE;
  }
  return Answer(static_cast<IRenderer::IVectorImageInstance3D*>(this), byMixin, Renderer()->GetLogger());
}

HRESULT CVectorImageInstance2D::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // 2D instances have no transform, so the visibility link is asked first and answers IUnknown.
  bool byMixin = true;
  if (IsEqualIID(iid, IID_IRenderer_IVectorImageInstance2D)) {
    *out = static_cast<IRenderer::IVectorImageInstance2D*>(this);
    byMixin = false;
  } else if (!CInstanceVisible::QueryLink(iid, true, out) && !CInstanceCulling::QueryLink(iid, false, out)) {
    return E_NOINTERFACE;
  }
  return Answer(static_cast<IRenderer::IVectorImageInstance2D*>(this), byMixin, Renderer()->GetLogger());
}

HRESULT CVectorImageInstance2D::SetPosition(float x, float y) {
  position[0] = x;
  position[1] = y;
  return S_OK;
}

HRESULT CVectorImageInstance2D::SetSize(float value) {
  size = value;
  return S_OK;
}

// ---- IRenderer ----

HRESULT CKVRRenderer::CreateInstance(IMesh* mesh, IInstance** out) {
  // Both mesh Create operations share one template and differ only in the class built.
  return CreateMeshInstance<CInstance>(this, mesh, out);
}

HRESULT CKVRRenderer::CreateSimpleSkyInstance(IMesh* mesh, ISimpleSkyInstance** out) {
  return CreateMeshInstance<CSimpleSkyInstance>(this, mesh, out);
}

HRESULT CKVRRenderer::CreateVectorImageInstance3D(IVectorImage* image, IVectorImageInstance3D** out) {
  return CreateImageInstance<CVectorImageInstance3D>(this, image, out);
}

HRESULT CKVRRenderer::CreateVectorImageInstance2D(IVectorImage* image, IVectorImageInstance2D** out) {
  return CreateImageInstance<CVectorImageInstance2D>(this, image, out);
}
