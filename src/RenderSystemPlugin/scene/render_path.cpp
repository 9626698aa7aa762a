// The render path's steps of RenderScene: the draw-list rebuild and the light passes.
#include "render_steps.h"

bool DrawListsOutdated(const CKVRRenderer& renderer, const CKVRRenderer::CD3D9Scene& scene) {
  return scene.rebuild_draw_lists || scene.render_path.IsStale(renderer);
}

HRESULT RebuildDrawLists(CKVRRenderer&, CKVRRenderer::CD3D9Scene& scene) {
  return scene.render_path.BuildDrawLists(&scene);
}

HRESULT RunLightPasses(CKVRRenderer&, CKVRRenderer::CD3D9Scene& scene, HRESULT& litResult) {
  // Lists that were never built hold nothing to draw.
  if (!scene.render_path.scene) return S_OK;
  return scene.render_path.RenderLightPasses(litResult);
}
