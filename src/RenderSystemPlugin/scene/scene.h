// The renderer scene: a camera (view and projection with their inverses), the four lists of
// instances, lights and 2D and 3D vector image instances joined through membership handles, a
// sky box, a cull tree root (kept, never read) and the rebuild flag that makes the next
// RenderScene rebuild the draw lists. Adding or removing an instance or a light sets the flag.
#pragma once

#include "AABB.h"
#include "CRenderPath.h"
#include "cull_tree.h"
#include "instance.h"
#include "light_source.h"
#include "membership.h"
#include "particles.h"

class CKVRRenderer::CD3D9Scene final : public CRefCount,
                                       public smart_pointers::CParentPtr<CKVRRenderer>,
                                       public IRenderer::IScene {
 public:
  explicit CD3D9Scene(CKVRRenderer* renderer) : CParentPtr(renderer) {}
  ~CD3D9Scene() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT SetViewMatrix(const float view4x3[12]) override;
  HRESULT SetViewLookAt(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX, float upY,
                        float upZ) override;
  HRESULT SetOrthoOffCenter(float left, float right, float bottom, float top, float zNear, float zFar) override;
  HRESULT SetOrtho(float width, float height, float zNear, float zFar) override;
  HRESULT SetPerspectiveOffCenter(float left, float right, float bottom, float top, float zNear,
                                  float zFar) override;
  HRESULT SetPerspective(float width, float height, float zNear, float zFar) override;
  HRESULT SetPerspectiveFov(float fovY, float aspect, float zNear, float zFar) override;
  HRESULT GetInverseViewMatrix(float inverseView4x3[12]) override;
  HRESULT GetProjectionMatrix(float projection[16]) override;
  HRESULT ProjectPoint(const float point[3], float pixel[2]) override;
  HRESULT UnprojectPixel(const float pixel[2], float nearPoint[3], float farPoint[3]) override;
  HRESULT SetCullTreeRoot(ICullTreeNode* root) override;
  HRESULT AddInstance(IInstance* instance, IUnknown** handle) override;
  HRESULT AddLight(ILightSource* light, IUnknown** handle) override;
  HRESULT AddVectorImageInstance3D(IVectorImageInstance3D* instance, IUnknown** handle) override;
  HRESULT AddVectorImageInstance2D(IVectorImageInstance2D* instance, IUnknown** handle) override;
  HRESULT SetSkyBox(IUnknown* skyBox) override;
  HRESULT SetParticles(uint32_t count, const BillboardRecord* records) override;

  CKVRRenderer* Renderer() const { return GetParent(); }

  D3DXMATRIX view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  D3DXMATRIX inverse_view = view;
  D3DXMATRIX projection = view;
  D3DXMATRIX inverse_projection = view;
  CD3D9CullTreeNode* cull_tree_root = nullptr;  // counted
  ItemList<CInstance> instances;
  ItemList<CD3D9LightSource> lights;
  ItemList<CVectorImageInstance2D> vector_images_2D;
  ItemList<CVectorImageInstance3D> vector_images_3D;
  CRenderPath render_path;  // destroyed before the lists
  bool rebuild_draw_lists = true;
  AxisAlignedBox shadow_bounds;
  IUnknown* sky_box = nullptr;  // counted; drawn when it is this renderer's simple sky box
  CParticleList particles;

 private:
  void SetView(const D3DXMATRIX& matrix);
  void SetProjection(const D3DXMATRIX& matrix);
};

// Handles of the instance and light lists: their destruction sets the scene's rebuild flag
// before the element goes.
class CD3D9InstanceIterHandle final
    : public CKVRRenderer::CD3D9IterHandle<CKVRRenderer::CD3D9Scene, CInstance> {
 public:
  using CD3D9IterHandle::CD3D9IterHandle;
  ~CD3D9InstanceIterHandle() override { GetParent()->rebuild_draw_lists = true; }
};

class CD3D9LightIterHandle final
    : public CKVRRenderer::CD3D9IterHandle<CKVRRenderer::CD3D9Scene, CKVRRenderer::CD3D9LightSource> {
 public:
  using CD3D9IterHandle::CD3D9IterHandle;
  ~CD3D9LightIterHandle() override { GetParent()->rebuild_draw_lists = true; }
};
