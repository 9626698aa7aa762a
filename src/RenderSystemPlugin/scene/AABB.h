// The renderer's box record and the box operations of the render path: the conservative test of
// a box against the clip volume, re-fitting a box through a chain of matrices, and the
// model-space box of a mesh's vertex buffer. A box whose valid flag is false is ignored by
// every reader and left unchanged by every operation here.
#pragma once

#include <initializer_list>

#include <IRenderer.h>
#include <d3dx9.h>

class CKVRRenderer;

struct AxisAlignedBox {
  float minimum[3] = {0, 0, 0};
  float maximum[3] = {0, 0, 0};
  bool valid = false;
};

// True when all eight corners, transformed without a perspective divide, lie beyond one and the
// same boundary of the clip volume. A box that is not valid is never outside.
bool IsBoxOutsideFrustum(const AxisAlignedBox& box, const D3DXMATRIX& modelToClip);

// Re-fits the box through the matrices in order (each transform divides by w); a failing box
// computation leaves it not valid.
void TransformBox(std::initializer_list<const D3DXMATRIX*> matrices, AxisAlignedBox& box);
void TransformBoxByMatrix(const D3DXMATRIX* matrix, AxisAlignedBox& box);

// The model-space box of one of the renderer's meshes, read under a read-only lock of its vertex
// buffer. E_FAIL without an entry for another object or a mesh whose buffer was never created.
HRESULT ComputeMeshBox(IRenderer::IMesh* mesh, CKVRRenderer& renderer, AxisAlignedBox& out);
