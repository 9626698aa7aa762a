// The lit-mesh render path of a scene: draw lists built from the instances and lights, and the
// light passes that execute them. Not built yet: scenes draw no meshes.
#include "render_steps.h"

HRESULT RebuildDrawLists(CKVRRenderer&, CKVRRenderer::CD3D9Scene&) { return S_OK; }

HRESULT RunLightPasses(CKVRRenderer&, CKVRRenderer::CD3D9Scene&) { return S_OK; }
