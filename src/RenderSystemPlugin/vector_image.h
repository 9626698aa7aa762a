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

  HRESULT QueryInterface(REFIID iid, void** out) override;

  IDirect3DVertexBuffer9* points_buffer = nullptr;  // null without points
  IDirect3DVertexBuffer9* lines_buffer = nullptr;   // null without drawable polylines and polygons
  IDirect3DVertexBuffer9* bezier_buffer = nullptr;  // null without Bezier segments
  IDirect3DIndexBuffer9* index_buffer = nullptr;    // null when no batch uses indices
  std::vector<VectorImageBatch> batches;
};
