// The renderer's vector image: up to three managed-pool vertex buffers (points, lines and
// polygons, Bezier segments), one index buffer and the draw batches, all made once at creation;
// the image never changes afterwards. Scenes draw it through their vector image instances.
#pragma once

#include <vector>

#include "CKVRRenderer.h"
#include "vector_image_batch.h"

class CKVRRenderer::CVectorImage final : public CRefCount,
                                         public smart_pointers::CParentPtr<CKVRRenderer>,
                                         public IRenderer::IVectorImage,
                                         public CDeviceResourceHolder {
 public:
  explicit CVectorImage(CKVRRenderer* renderer) : CParentPtr(renderer), CDeviceResourceHolder(renderer) {}
  ~CVectorImage() override;

  // The buffers and the batches that draw from them.
  void ReleaseDeviceResources() override;
  HRESULT MoveToDevice(IDirect3DDevice9* device) override;

  HRESULT QueryInterface(REFIID iid, void** out) override;

  IDirect3DVertexBuffer9* points_buffer = nullptr;  // null without points
  IDirect3DVertexBuffer9* lines_buffer = nullptr;   // null without drawable polylines and polygons
  IDirect3DVertexBuffer9* bezier_buffer = nullptr;  // null without Bezier segments
  IDirect3DIndexBuffer9* index_buffer = nullptr;    // null when no batch uses indices
  std::vector<VectorImageBatch> batches;
};

// Replays the image's batches with the vector image effect's current technique: one pass, one
// declaration and one draw call per batch. A failing call's code is returned after the pass and
// the effect it opened are closed again, so the next frame can begin them.
HRESULT DrawVectorImage(CKVRRenderer& renderer, const CKVRRenderer::CVectorImage& image);
// One instance of the image in the scene's 3D space ("_3D", with "world_matrix" set through
// the shared pool) or over it at a pixel position and size ("_2D"). An image without batches
// sets nothing and draws nothing.
HRESULT DrawVectorImage3D(CKVRRenderer& renderer, const CKVRRenderer::CVectorImage& image, const D3DXMATRIX& world);
HRESULT DrawVectorImage2D(CKVRRenderer& renderer, const CKVRRenderer::CVectorImage& image, float x, float y,
                          float size);
