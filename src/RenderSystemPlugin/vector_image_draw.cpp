// Drawing of vector images: the batches made at creation replayed through the vector image
// effect's technique "_3D" (world, view and projection from the shared pool) or "_2D" (pixels of
// "rt_res" at a position and size). A frame binds buffers and draws; it builds no geometry.
#include "vector_image.h"

namespace {

struct BatchKind {
  UINT pass;
  bool pointsLayout;  // points vertex (16 bytes) or lines vertex (12 bytes)
  D3DPRIMITIVETYPE type;
};

// Kinds 0 points, 1 polylines of width 0, 2 Bezier segments of width 0, 3 wide Bezier
// segments, 4 wide polylines and polygons; passes 0 "points", 1 "lines_polygons", 2 "bezier".
constexpr BatchKind kKinds[5] = {
    {0, true, D3DPT_POINTLIST},     {1, false, D3DPT_LINELIST},    {2, true, D3DPT_LINELIST},
    {2, true, D3DPT_TRIANGLELIST}, {1, false, D3DPT_TRIANGLELIST},
};

IDirect3DVertexBuffer9* BatchBuffer(const CKVRRenderer::CVectorImage& image, uint32_t kind) {
  switch (kind) {
    case 0: return image.points_buffer;
    case 1: case 4: return image.lines_buffer;
    default: return image.bezier_buffer;
  }
}

}  // namespace

HRESULT DrawVectorImage(CKVRRenderer& renderer, const CKVRRenderer::CVectorImage& image) {
  ID3DXEffect* const effect = renderer.effect_vector_image.effect;
  IDirect3DDevice9* const device = renderer.GetDevice();
  HRESULT hr = effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE);
  if (FAILED(hr)) return hr;
  auto close = [&](HRESULT failure, bool inPass) {
    if (inPass) effect->EndPass();
    effect->End();
    return failure;
  };
  if (FAILED(hr = device->SetIndices(image.index_buffer))) return close(hr, false);
  for (const VectorImageBatch& batch : image.batches) {
    if (batch.kind > 4) return close(E_FAIL, false);
    const BatchKind& kind = kKinds[batch.kind];
    if (FAILED(hr = effect->BeginPass(kind.pass))) return close(hr, false);
    IDirect3DVertexDeclaration9* const declaration =
        kind.pointsLayout ? renderer.decl_vector_image_points : renderer.decl_vector_image_lines;
    if (FAILED(hr = device->SetVertexDeclaration(declaration))) return close(hr, true);
    if (FAILED(hr = device->SetStreamSource(0, BatchBuffer(image, batch.kind), 0, kind.pointsLayout ? 16 : 12)))
      return close(hr, true);
    if (batch.kind == 0)
      hr = device->DrawPrimitive(D3DPT_POINTLIST, batch.base_vertex, batch.vertex_count);
    else
      hr = device->DrawIndexedPrimitive(kind.type, static_cast<INT>(batch.base_vertex), 0, batch.vertex_count,
                                        batch.start_index, batch.primitive_count);
    if (FAILED(hr)) return close(hr, true);
    if (FAILED(hr = effect->EndPass())) return close(hr, false);
  }
  return effect->End();
}

HRESULT DrawVectorImage3D(CKVRRenderer& renderer, const CKVRRenderer::CVectorImage& image, const D3DXMATRIX& world) {
  if (image.batches.empty()) return S_OK;
  // "world_matrix" lives in the shared pool; its handle belongs to the sky box effect.
  HRESULT hr = renderer.effect_SkyBox.effect->SetMatrix(renderer.effect_SkyBox.world_matrix, &world);
  if (FAILED(hr)) return hr;
  ID3DXEffect* const effect = renderer.effect_vector_image.effect;
  if (FAILED(hr = effect->SetTechnique(renderer.effect_vector_image.technique_3D))) return hr;
  return DrawVectorImage(renderer, image);
}

HRESULT DrawVectorImage2D(CKVRRenderer& renderer, const CKVRRenderer::CVectorImage& image, float x, float y,
                          float size) {
  if (image.batches.empty()) return S_OK;
  ID3DXEffect* const effect = renderer.effect_vector_image.effect;
  const float position[2] = {x, y};
  HRESULT hr = effect->SetFloatArray(renderer.effect_vector_image._2D_position, position, 2);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = effect->SetFloat(renderer.effect_vector_image._2D_size, size))) return hr;
  if (FAILED(hr = effect->SetTechnique(renderer.effect_vector_image.technique_2D))) return hr;
  return DrawVectorImage(renderer, image);
}
