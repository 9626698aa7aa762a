// The passes of RenderScene after the sky box, in the order RenderScene runs them; each lives in
// the file named beside it. Nothing may execute a draw list before the rebuild: removing an
// instance sets the rebuild flag, and the draw calls keep plain instance pointers.
#pragma once

#include "scene.h"

// Rebuilds the scene's draw lists from its instances and lights (render_path.cpp).
HRESULT RebuildDrawLists(CKVRRenderer& renderer, CKVRRenderer::CD3D9Scene& scene);
// The world-space box of the scene's shadow casters (shadow_bounds.cpp).
void UpdateShadowBounds(CKVRRenderer::CD3D9Scene& scene);
// Whether the draw lists must be rebuilt: membership changed, or they belong to an earlier device.
bool DrawListsOutdated(const CKVRRenderer& renderer, const CKVRRenderer::CD3D9Scene& scene);
// The shadow and lighting passes of the render path (render_path.cpp). A shadow failure is
// returned; the first failure of the lit draw calls goes to litResult and the later passes run.
HRESULT RunLightPasses(CKVRRenderer& renderer, CKVRRenderer::CD3D9Scene& scene, HRESULT& litResult);
// The scene's 3D and 2D vector image instances (vector_image_passes.cpp).
HRESULT DrawVectorImages3D(CKVRRenderer& renderer, CKVRRenderer::CD3D9Scene& scene);
HRESULT DrawVectorImages2D(CKVRRenderer& renderer, CKVRRenderer::CD3D9Scene& scene);
// The particles last set on the scene (particles.cpp).
HRESULT DrawParticles(CKVRRenderer& renderer, CKVRRenderer::CD3D9Scene& scene);
