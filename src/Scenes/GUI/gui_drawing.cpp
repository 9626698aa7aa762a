/*
 * Thin wrappers that send fixed vertex arrays through the module's renderer. Each one does nothing
 * while there is no renderer, so a missing renderer simply leaves the shapes undrawn.
 */
#include "gui_drawing.h"

#include "../module.h"

namespace KVR_Scenes {

void DrawQuad(const Vertex2D vertices[4], const ::Rect& clip) {
  static const uint8_t kOneQuad[4] = {0, 0, 0, 1};
  if (g_module.renderer != nullptr) g_module.renderer->DrawPolygons(4, vertices, kOneQuad, true, &clip);
}

void DrawOutline(const Vertex2D vertices[4], const ::Rect& clip) {
  static const uint32_t kClosedStrip[4] = {0, 0, 0, 2};
  if (g_module.renderer != nullptr) g_module.renderer->DrawLines(4, vertices, kClosedStrip, true, true, &clip);
}

void DrawSegments(const Vertex2D vertices[6], const ::Rect& clip) {
  static const uint32_t kThreeSegments[6] = {0, 1, 0, 1, 0, 1};
  if (g_module.renderer != nullptr) g_module.renderer->DrawLines(6, vertices, kThreeSegments, true, true, &clip);
}

void SetVertexAlpha(Vertex2D* vertices, int count, uint8_t alpha) {
  // Maps 0-255 onto 0.0-1.0: 255 gives 1.0, and 128 gives about 0.502.
  for (int i = 0; i < count; ++i) vertices[i].a = alpha / 255.0f;
}

}  // namespace KVR_Scenes
