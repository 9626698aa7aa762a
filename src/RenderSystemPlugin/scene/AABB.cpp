// The model-space box of a renderer mesh: positions are the first 12 bytes of every vertex, read
// under a read-only lock of the mesh's vertex buffer at its layout's stride.
#include "AABB.h"

#include "../mesh.h"
#include "../renderer_log.h"

namespace {

// The vertex stride of the mesh's class, 0 for an object that is not one of the four.
UINT MeshStride(IRenderer::IMesh* mesh) {
  if (dynamic_cast<CKVRRenderer::CD3D9MeshPure*>(mesh)) return 12;
  if (dynamic_cast<CKVRRenderer::CD3D9MeshTextured_1VB*>(mesh)) return 20;
  if (dynamic_cast<CKVRRenderer::CD3D9MeshTexNormal*>(mesh)) return 32;
  if (dynamic_cast<CKVRRenderer::CD3D9MeshTexTBN*>(mesh)) return 56;
  return 0;
}

}  // namespace

HRESULT ComputeMeshBox(IRenderer::IMesh* mesh, CKVRRenderer& renderer, AxisAlignedBox& out) {
  const UINT stride = MeshStride(mesh);
  if (!stride) return E_FAIL;
  IDirect3DVertexBuffer9* buffer = dynamic_cast<CKVRRenderer::CD3D9MeshBase*>(mesh)->vertex_buffer;
  // A mesh without triangles has no buffer: there is nothing to measure.
  if (!buffer) return E_FAIL;
  ILogger* logger = renderer.GetLogger();
  void* bits = nullptr;
  HRESULT hr = buffer->Lock(0, 0, &bits, D3DLOCK_READONLY);
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_MINOR, hr, "failure to lock VB during AABB computation");
    return hr;
  }
  auto unlockAfter = [&](HRESULT failure) {
    HRESULT unlocked = buffer->Unlock();
    if (FAILED(unlocked)) {
      KVR_REPORT(logger, LOG_MINOR, unlocked, "failure to unlock VB during AABB computation");
      return unlocked;
    }
    return failure;
  };
  D3DVERTEXBUFFER_DESC desc = {};
  if (FAILED(hr = buffer->GetDesc(&desc))) {
    KVR_REPORT(logger, LOG_MINOR, hr, "failure to get VB description during AABB computation");
    return unlockAfter(hr);
  }
  D3DXVECTOR3 minimum, maximum;
  hr = D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(bits), desc.Size / stride, stride, &minimum, &maximum);
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_MINOR, hr, "failure to compute AABB");
    return unlockAfter(hr);
  }
  out.minimum[0] = minimum.x, out.minimum[1] = minimum.y, out.minimum[2] = minimum.z;
  out.maximum[0] = maximum.x, out.maximum[1] = maximum.y, out.maximum[2] = maximum.z;
  out.valid = true;
  return unlockAfter(S_OK);
}
