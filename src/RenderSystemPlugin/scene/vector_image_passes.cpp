// The scene's vector image instances, 3D through the scene's camera and 2D over the frame. Not
// built yet: scenes draw no vector images.
#include "render_steps.h"

HRESULT DrawVectorImages3D(CKVRRenderer&, CKVRRenderer::CD3D9Scene&) { return S_OK; }

HRESULT DrawVectorImages2D(CKVRRenderer&, CKVRRenderer::CD3D9Scene&) { return S_OK; }
