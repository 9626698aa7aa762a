/*
 * Test access to one renderer's internals: every method reads or writes fields of the CKVRRenderer
 * the object refers to, and reference counting and QueryInterface go to that renderer. The setters
 * refuse with E_FAIL once the renderer has a device, and they check every argument before changing
 * any field. The readers find a passed interface's concrete class by dynamic_cast and copy its
 * fields out without adding references. CTestTexture2D wraps a managed Direct3D texture so tests
 * get an ITexture2D that code working through ITextureTarget can use.
 */
#include "renderer_test_hooks.h"

#include <cmath>

#include "CKVRRenderer.h"
#include "IUnknown_functions_definitions.h"
#include "material.h"
#include "mesh.h"
#include "texture.h"
#include "texture_target.h"
#include "vector_image.h"

namespace {

// A texture for render-target tests, shaped as the renderer's own textures are.
class CTestTexture2D : public CRefCount,
                       public smart_pointers::CParentPtr<CKVRRenderer>,
                       public IRenderer::ITexture2D,
                       public ITextureTarget {
 public:
  // Takes over the reference the caller got from CreateTexture; the destructor releases it.
  CTestTexture2D(CKVRRenderer* renderer, IDirect3DTexture9* texture) : CParentPtr(renderer), texture_(texture) {}
  ~CTestTexture2D() override {
    // The system-memory copy is stored by others through the slot that SystemMemoryCopy returns;
    // it is released only if that slot was set.
    if (copy_) copy_->Release();
    texture_->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** out) override;
  IDirect3DTexture9* GetD3DTexture() override { return texture_; }
  // Returns the slot itself so callers can fill it, and the wrapper then releases what they put
  // there.
  IDirect3DTexture9*& SystemMemoryCopy() override { return copy_; }
  CKVRRenderer* GetOwner() override { return GetParent(); }
  // Tests write its texels directly: no rows are kept.
  RowCoverage* Coverage() override { return nullptr; }
  // Only a render target; the texture operations are the renderer's own textures'.
  HRESULT GetInfo(Texture2DDesc*) override { return E_NOTIMPL; }
  HRESULT GetDesc(Texture2DDesc*) override { return E_NOTIMPL; }
  HRESULT Map(uint32_t, uint32_t, Texture2DLevelData*) override { return E_NOTIMPL; }
  HRESULT Unmap(uint32_t) override { return E_NOTIMPL; }

 private:
  IDirect3DTexture9* texture_;
  IDirect3DTexture9* copy_ = nullptr;
};

// QueryInterface for IID_IRenderer_ITexture2D, given the owning renderer's logger.
KVR_DEFINE_QUERY_INTERFACE(CTestTexture2D, IRenderer::ITexture2D, IID_IRenderer_ITexture2D,
                           GetParent()->GetLogger())

}  // namespace

// A reference to the hooks is a reference to the renderer, so holding the hooks keeps the whole
// renderer alive.
HRESULT CRendererTestHooks::QueryInterface(REFIID iid, void** out) { return renderer_.QueryInterface(iid, out); }
ULONG CRendererTestHooks::AddRef() { return renderer_.AddRef(); }
ULONG CRendererTestHooks::Release() { return renderer_.Release(); }

HRESULT CRendererTestHooks::SetShadowMaps(bool enable2D, bool enableCube, uint16_t width2D, uint16_t height2D,
                                          uint16_t cubeEdge, uint16_t anglesWidth, uint16_t anglesHeight) {
  // With a device already created this gives E_FAIL, and none of the seven values changes.
  if (renderer_.GetDevice()) return E_FAIL;
  // A zero in any size is refused before any field is written, so a failed call leaves the old
  // settings.
  if (!width2D || !height2D || !cubeEdge || !anglesWidth || !anglesHeight) return E_INVALIDARG;
  renderer_.enable_2D_shadow_maps = enable2D ? 1 : 0;
  renderer_.enable_cube_shadow_maps = enableCube ? 1 : 0;
  renderer_._2D_sm_res[0] = width2D;
  renderer_._2D_sm_res[1] = height2D;
  renderer_.cube_sm_res = cubeEdge;
  renderer_.sm_angles_texture_res[0] = anglesWidth;
  renderer_.sm_angles_texture_res[1] = anglesHeight;
  return S_OK;
}

HRESULT CRendererTestHooks::SetShadowSettings(bool clip2DProjection, float filterScale) {
  if (renderer_.GetDevice()) return E_FAIL;
  // The negated comparison also rejects NaN, and isfinite rejects infinities: 0, -1 and INFINITY
  // give E_INVALIDARG, while 0.5 is stored.
  if (!std::isfinite(filterScale) || !(filterScale > 0)) return E_INVALIDARG;
  renderer_.clip_2D_shadow_projection = clip2DProjection ? 1 : 0;
  renderer_.sm_filter_scale = filterScale;
  return S_OK;
}

HRESULT CRendererTestHooks::GetShadowFlags(bool* enable2D, bool* enableCube) {
  if (!enable2D || !enableCube) return E_POINTER;
  *enable2D = renderer_.enable_2D_shadow_maps != 0;
  *enableCube = renderer_.enable_cube_shadow_maps != 0;
  return S_OK;
}

// An index outside 0..3 gives null rather than an error.
ID3DXEffect* CRendererTestHooks::GetFixedEffect(int index) {
  switch (index) {
    case 0:
      return renderer_.pEffect_2D.effect;
    case 1:
      return renderer_.effect_3DParticles.effect;
    case 2:
      return renderer_.effect_vector_image.effect;
    case 3:
      return renderer_.effect_SkyBox.effect;
    default:
      return nullptr;
  }
}

ID3DXEffect* CRendererTestHooks::GetEffect3D(const CEffect3DDesc& desc, HRESULT* result) {
  HRESULT hr = E_FAIL;
  std::shared_ptr<CEffect_3D> variant = renderer_.GetEffect3D(desc, hr);
  // result may be null; the effect, or null, is returned either way, without a reference.
  if (result) *result = hr;
  return variant ? variant->effect : nullptr;
}

uint32_t CRendererTestHooks::GetEffect3DCacheSize() { return static_cast<uint32_t>(renderer_.effect3D_cache.size()); }

uint32_t CRendererTestHooks::CountShadowResources() {
  uint32_t count = 0;
  // Six shadow resources are checked, and a null pointer counts as absent, so the result runs from
  // 0 to 6.
  for (const void* resource : {static_cast<const void*>(renderer_.sm_angles_texture),
                               static_cast<const void*>(renderer_.shadow_map_2D_color),
                               static_cast<const void*>(renderer_.shadow_map_2D_depth),
                               static_cast<const void*>(renderer_.cube_shadow_map),
                               static_cast<const void*>(renderer_.cube_shadow_map_depth),
                               static_cast<const void*>(renderer_.cube_face_idx_texture)}) {
    if (resource) ++count;
  }
  return count;
}

IDirect3DDevice9* CRendererTestHooks::GetDevice() { return renderer_.GetDevice(); }

HWND__* CRendererTestHooks::GetWindow() { return renderer_.window; }

HRESULT CRendererTestHooks::CreateTargetTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                                IRenderer::ITexture2D** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IDirect3DDevice9* device = renderer_.GetDevice();
  if (!device) return E_FAIL;
  IDirect3DTexture9* texture = nullptr;
  // Usage is 0 and the pool is managed. The format number is cast without a check, so a bad value
  // fails here and its HRESULT is returned with *out still null.
  HRESULT hr = device->CreateTexture(width, height, levels, 0, static_cast<D3DFORMAT>(format), D3DPOOL_MANAGED,
                                     &texture, nullptr);
  if (FAILED(hr)) return hr;
  *out = new CTestTexture2D(&renderer_, texture);
  return S_OK;
}

IDirect3DTexture9* CRendererTestHooks::GetD3DTexture(IRenderer::ITexture2D* texture) {
  // Any ITexture2D whose object also implements ITextureTarget yields its texture; other objects,
  // and null, give null.
  ITextureTarget* target = dynamic_cast<ITextureTarget*>(texture);
  return target ? target->GetD3DTexture() : nullptr;
}

HRESULT CRendererTestHooks::CompileEffect3D(const CEffect3DDesc& desc) {
  if (!renderer_.GetDevice()) return E_FAIL;
  HRESULT hr = E_FAIL;
  // The variant is built on the stack, outside the cache, and destroyed on return; only the
  // constructor's hr is kept.
  CEffect_3D variant(renderer_, desc, hr);
  return hr;
}

ICore* CRendererTestHooks::GetCore() { return renderer_.core; }

HRESULT CRendererTestHooks::GetMeshBuffer(IRenderer::IMesh* mesh, IDirect3DVertexBuffer9** buffer,
                                          uint32_t* triangles, uint32_t* layout) {
  auto* base = dynamic_cast<CKVRRenderer::CD3D9MeshBase*>(mesh);
  // A null or foreign mesh fails the cast and gives E_INVALIDARG. The layout comes from trying
  // three subclasses in turn, and any other mesh base object gives 3.
  if (!base || !buffer || !triangles || !layout) return E_INVALIDARG;
  *buffer = base->vertex_buffer;
  *triangles = base->triangle_count;
  *layout = dynamic_cast<CKVRRenderer::CD3D9MeshPure*>(base)           ? 0
            : dynamic_cast<CKVRRenderer::CD3D9MeshTextured_1VB*>(base) ? 1
            : dynamic_cast<CKVRRenderer::CD3D9MeshTexNormal*>(base)    ? 2
                                                                       : 3;
  return S_OK;
}

HRESULT CRendererTestHooks::ReadStandardMaterial(IRenderer::IStandardMaterial* material,
                                                 KvrStandardMaterialValues* out) {
  auto* m = dynamic_cast<CKVRRenderer::CD3D9StandardMaterial*>(material);
  // The four texture slots are copied as raw pointers, without AddRef.
  if (!m || !out) return E_INVALIDARG;
  *out = {m->lighting_model, m->normal_technique, m->parallax_technique, {}, {}, {}, m->shininess,
          {m->ambient_diffuse_texture, m->specular_texture, m->normal_texture, m->height_texture},
          m->height_delta_scale, m->height_scale, m->tex_filter, m->alpha_test, m->alpha_ref, m->alpha_func,
          m->receive_shadows};
  // The brace list leaves the three colour arrays zeroed, so they are filled here: four ambient
  // components, three diffuse and three specular.
  std::copy(m->ambient, m->ambient + 4, out->ambient);
  std::copy(m->diffuse, m->diffuse + 3, out->diffuse);
  std::copy(m->specular, m->specular + 3, out->specular);
  return S_OK;
}

IRenderer::ITexture2D* CRendererTestHooks::GetMaterialTextureTexture(IRenderer::IMaterialTexture* texture) {
  auto* t = dynamic_cast<CKVRRenderer::CD3D9MaterialTexture*>(texture);
  // Null when the object is not a material texture or wraps no texture; the texture is returned
  // without a reference.
  return t && t->texture ? static_cast<IRenderer::ITexture2D*>(t->texture) : nullptr;
}

HRESULT CRendererTestHooks::GetVectorImageParts(IRenderer::IVectorImage* image, KvrVectorImageParts* out) {
  auto* i = dynamic_cast<CKVRRenderer::CVectorImage*>(image);
  // The batches pointer points into the image's vector, so it holds only while that vector is
  // unchanged.
  if (!i || !out) return E_INVALIDARG;
  *out = {i->points_buffer, i->lines_buffer, i->bezier_buffer, i->index_buffer, i->batches.data(),
          static_cast<uint32_t>(i->batches.size())};
  return S_OK;
}
