// The shapes the controls draw through the renderer (nothing is drawn without one): a filled
// quad, a closed outline and separate line segments, with per-vertex colours in the blended pass.
#pragma once

#include <IRenderer.h>

namespace KVR_Scenes {

void DrawQuad(const Vertex2D vertices[4], const ::Rect& clip);
void DrawOutline(const Vertex2D vertices[4], const ::Rect& clip);
// Three separate segments, vertex 2i to 2i + 1.
void DrawSegments(const Vertex2D vertices[6], const ::Rect& clip);
void SetVertexAlpha(Vertex2D* vertices, int count, uint8_t alpha);

}  // namespace KVR_Scenes
