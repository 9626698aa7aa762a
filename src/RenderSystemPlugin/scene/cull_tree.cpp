// Cull tree nodes: children added through membership handles, the node's box.
#include "cull_tree.h"

#include <cstring>

using ChildHandle = CKVRRenderer::CD3D9IterHandle<CKVRRenderer::CD3D9CullTreeNode, CKVRRenderer::CD3D9CullTreeNode>;

// QueryInterface comes from the shared macro, which reports failures through the owning renderer's
// logger.
KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CD3D9CullTreeNode, IRenderer::ICullTreeNode, IID_IRenderer_ICullTreeNode,
                           GetParent()->GetLogger())

CKVRRenderer::CD3D9CullTreeNode* OwnCullTreeNode(CKVRRenderer* renderer, IRenderer::ICullTreeNode* node) {
  // dynamic_cast rejects a node from another implementation, and the parent comparison rejects a
  // node made by a different renderer, so one tree only links nodes of one renderer.
  auto* own = dynamic_cast<CKVRRenderer::CD3D9CullTreeNode*>(node);
  return own && own->GetParent() == renderer ? own : nullptr;
}

HRESULT CKVRRenderer::CD3D9CullTreeNode::AddChild(ICullTreeNode* child, IUnknown** handle) {
  // The handle pointer is checked and cleared first, so every later failure, including a null or
  // foreign child, leaves *handle null.
  if (!handle) return E_POINTER;
  *handle = nullptr;
  if (!child) return E_POINTER;
  CD3D9CullTreeNode* own = OwnCullTreeNode(GetParent(), child);
  if (!own) return E_INVALIDARG;
  return KVR_GUARD(GetParent()->GetLogger(), [&]() -> HRESULT {
    *handle = new ChildHandle(this, children, own);
    return S_OK;
  });
}

HRESULT CKVRRenderer::CD3D9CullTreeNode::SetBoundingBox(const float minimum[3], const float maximum[3]) {
  if (!minimum || !maximum) return E_POINTER;
  std::memcpy(box.minimum, minimum, sizeof box.minimum);
  std::memcpy(box.maximum, maximum, sizeof box.maximum);
  box.valid = true;
  return S_OK;
}

HRESULT CKVRRenderer::CreateCullTreeNode(ICullTreeNode** out) {
  return KVR_CREATE_OBJECT(CD3D9CullTreeNode, out);
}
