// The frame's particles of a scene: the records set by SetParticles and the billboard pass that
// draws them last. Not built yet: SetParticles answers E_NOTIMPL and nothing is drawn.
#include "render_steps.h"

HRESULT CKVRRenderer::CD3D9Scene::SetParticles(uint32_t, const BillboardRecord*) { return E_NOTIMPL; }

HRESULT DrawParticles(CKVRRenderer&, CKVRRenderer::CD3D9Scene&) { return S_OK; }
