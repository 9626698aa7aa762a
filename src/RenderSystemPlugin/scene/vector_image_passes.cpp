// The scene's vector image instances, 3D through the scene's camera and 2D over the frame, each
// list in the order of addition. Hidden instances are skipped; no box exists to cull against.
#include "render_steps.h"

HRESULT DrawVectorImages3D(CKVRRenderer& renderer, CKVRRenderer::CD3D9Scene& scene) {
  for (const auto& instance : scene.vector_images_3D) {
    if (!instance->visible) continue;
    const HRESULT hr = DrawVectorImage3D(renderer, *instance->image, instance->world_matrix);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT DrawVectorImages2D(CKVRRenderer& renderer, CKVRRenderer::CD3D9Scene& scene) {
  for (const auto& instance : scene.vector_images_2D) {
    if (!instance->visible) continue;
    const HRESULT hr =
        DrawVectorImage2D(renderer, *instance->image, instance->position[0], instance->position[1], instance->size);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
