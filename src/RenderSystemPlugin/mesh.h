// The renderer's meshes: one managed-pool vertex buffer holding a plain triangle list (three
// vertices per triangle, no index buffer). The four classes are the four vertex layouts; the
// render path tells them apart by class and draws the stored triangle count with the layout's
// vertex declaration.
#pragma once

#include "CKVRRenderer.h"

class CKVRRenderer::CD3D9MeshBase : public CRefCount,
                                    public smart_pointers::CParentPtr<CKVRRenderer>,
                                    public IRenderer::IMesh,
                                    public CDeviceResourceHolder {
 public:
  explicit CD3D9MeshBase(CKVRRenderer* renderer) : CParentPtr(renderer), CDeviceResourceHolder(renderer) {}
  ~CD3D9MeshBase() override;

  void ReleaseDeviceResources() override;
  HRESULT MoveToDevice(IDirect3DDevice9* device) override { return ::MoveToDevice(device, vertex_buffer); }

  HRESULT QueryInterface(REFIID iid, void** out) override;

  IDirect3DVertexBuffer9* vertex_buffer = nullptr;  // null until created
  uint32_t triangle_count = 0;
};

// 12 bytes: position.
class CKVRRenderer::CD3D9MeshPure final : public CD3D9MeshBase {
 public:
  using CD3D9MeshBase::CD3D9MeshBase;
};

// 20 bytes: position, texture coordinates.
class CKVRRenderer::CD3D9MeshTextured_1VB final : public CD3D9MeshBase {
 public:
  using CD3D9MeshBase::CD3D9MeshBase;
};

// 32 bytes: position, normal, texture coordinates.
class CKVRRenderer::CD3D9MeshTexNormal final : public CD3D9MeshBase {
 public:
  using CD3D9MeshBase::CD3D9MeshBase;
};

// 56 bytes: position, tangent, binormal, normal, texture coordinates.
class CKVRRenderer::CD3D9MeshTexTBN final : public CD3D9MeshBase {
 public:
  using CD3D9MeshBase::CD3D9MeshBase;
};
