// The world-space box of a scene's shadow casters, fitted for the shadow passes. Not built yet:
// the bounds stay as they are.
#include "render_steps.h"

void UpdateShadowBounds(CKVRRenderer::CD3D9Scene&) {}
