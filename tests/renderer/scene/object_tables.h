// The object tables of the renderer's scene objects, run on the recording backend and through
// the real core: the defaults of every object and every class against every interface id.
#pragma once

#include <vector>

#include <IRenderer.h>

#include "capture_logger.h"
#include "renderer_test_hooks.h"

inline const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// A reference count without changing it.
ULONG RefCount(IUnknown* object);
bool IsIdentity(const float (&m)[16]);
// A mesh of a layout (0 positions, 1 textured, 2 with normals, 3 with a tangent frame) from
// triangles of 3 x 3 positions, the other attributes zero.
IRenderer::IMesh* MakeMeshOf(IRenderer* renderer, uint32_t layout, const std::vector<float>& positions);

void CheckDefaultsOfEveryObject(IRenderer* renderer, IKvrRendererTestHooks* hooks, const CaptureLogger& log);
void CheckQueryInterfaceOfEveryClass(IRenderer* renderer, const CaptureLogger& log);
