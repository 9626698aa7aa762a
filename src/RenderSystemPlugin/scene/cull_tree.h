// Cull tree nodes: a box and child nodes held through membership handles. A scene keeps its
// root; nothing in the renderer reads the tree.
#pragma once

#include "AABB.h"
#include "membership.h"

class CKVRRenderer::CD3D9CullTreeNode final : public CRefCount,
                                              public smart_pointers::CParentPtr<CKVRRenderer>,
                                              public IRenderer::ICullTreeNode {
 public:
  explicit CD3D9CullTreeNode(CKVRRenderer* renderer) : CParentPtr(renderer) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT AddChild(ICullTreeNode* child, IUnknown** handle) override;
  HRESULT SetBoundingBox(const float minimum[3], const float maximum[3]) override;

  CKVRRenderer* Renderer() const { return GetParent(); }

  ItemList<CD3D9CullTreeNode> children;
  AxisAlignedBox box;
};

// The renderer's own node behind the interface, or null.
CKVRRenderer::CD3D9CullTreeNode* OwnCullTreeNode(CKVRRenderer* renderer, IRenderer::ICullTreeNode* node);
