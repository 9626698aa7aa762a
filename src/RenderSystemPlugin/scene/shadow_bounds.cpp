// The world-space box of a scene's shadow casters, fitted for the shadow passes: the union of
// the world boxes of the visible, shadow-casting instances whose model box is valid.
#include "render_steps.h"

#include <algorithm>

void UpdateShadowBounds(CKVRRenderer::CD3D9Scene& scene) {
  AxisAlignedBox& bounds = scene.shadow_bounds;
  bounds.valid = false;
  for (const auto& item : scene.instances) {
    const CInstance* instance = item.Get();
    if (!instance->visible || !instance->cast_shadow || !instance->box.valid) continue;
    AxisAlignedBox box = instance->box;
    TransformBoxByMatrix(&instance->world_matrix, box);
    // A world matrix that sends a corner to infinity gives no box to widen the bounds by.
    if (!box.valid) continue;
    if (!bounds.valid) {
      bounds = box;
      continue;
    }
    for (int axis = 0; axis < 3; ++axis) {
      bounds.minimum[axis] = std::min(bounds.minimum[axis], box.minimum[axis]);
      bounds.maximum[axis] = std::max(bounds.maximum[axis], box.maximum[axis]);
    }
  }
}
