/*
 * Builds a renderer instance for a mesh and a material looked up by name in the resource managers,
 * and keeps the material, mesh and renderer mesh as references for the node's life. The
 * constructor picks a renderer mesh format from the mesh data and wraps it in an instance. It then
 * applies the material and the scene manager's default options, and updates the transform. Any
 * failure along the way is only logged. Each material change passes through ApplyMaterial, which
 * hands the renderer material to the instance.
 */
#include "MeshSceneNode.h"

#include "../MaterialManager.h"
#include "../MeshManager.h"
#include "SceneManager.h"

namespace KVR_Scenes {

MeshSceneNode::MeshSceneNode(const char* name, const char* material, const char* mesh, SceneContext* context,
                             int32_t type)
    : SceneNode(name, context, type) {
  // Null names are looked up as empty strings. A manager that does not exist leaves the pointer
  // null, which skips creation below.
  if (MaterialManager* materials = MaterialManager::Existing()) material_ = materials->Get(material ? material : "");
  if (MeshManager* meshes = MeshManager::Existing()) mesh_ = meshes->Get(mesh ? mesh : "");
  IRenderer* renderer = g_module.renderer;
  IRenderer::IInstance* instance = nullptr;
  if (material_ != nullptr && mesh_ != nullptr && renderer != nullptr && CreateRendererMesh() &&
      SUCCEEDED(renderer->CreateInstance(rendererMesh_, &instance)) && instance != nullptr) {
    SetInstance(instance);
    ApplyMaterial();
    const SceneNodeOptions& options = SceneManager::m_defaultNodeOptions;
    // Each option is applied only through an option interface the node has; the others are
    // skipped.
    if (options_.culling != nullptr) options_.culling->SetCulling(options.culling != 0);
    if (options_.visible != nullptr) options_.visible->SetVisible(options.visible != 0);
    if (options_.faceCull != nullptr) options_.faceCull->SetFaceCull(options.faceCull);
    if (options_.fill != nullptr) options_.fill->SetWireframe(options.wireframe != 0);
    UpdateTransform();
    return;
  }
  KVR_LOG_ENTRY("Failed to create MeshSceneNode: **" + name_ + "**.", LOG_MINOR);
}

MeshSceneNode::~MeshSceneNode() {
  ReleaseAndClear(material_);
  ReleaseAndClear(mesh_);
  ReleaseAndClear(rendererMesh_);
}

void MeshSceneNode::CutLoose() {
  // The resource managers may go before this node does.
  ReleaseAndClear(material_);
  ReleaseAndClear(mesh_);
}

void* MeshSceneNode::FindInterface(REFIID iid) {
  if (iid == IID_IMeshSceneNode) return static_cast<IMeshSceneNode*>(this);
  return SceneNode::FindInterface(iid);
}

bool MeshSceneNode::CreateRendererMesh() {
  IRenderer* renderer = g_module.renderer;
  const MeshData& d = mesh_->GetMeshData();
  // The fields from positionIndices onward are read as an array of index streams, and those from
  // positionCount onward as an array of counts, so their order in MeshData matters. Only the first
  // array of positions, normals and texture coordinates is passed on.
  const uint32_t* const* streams = &d.positionIndices;
  const uint32_t* counts = &d.positionCount;
  const float* positions = d.positions != nullptr ? d.positions[0] : nullptr;
  const float* normals = d.normals != nullptr ? d.normals[0] : nullptr;
  const float* texCoords = d.texCoords != nullptr ? d.texCoords[0] : nullptr;
  HRESULT result;
  // The format follows what the data has. No texture coordinates gives positions only. Coordinates
  // without normals give a textured mesh. Normals with both tangents and binormals give the
  // tangent-space format. Normals alone give the textured-normal format.
  if (texCoords == nullptr) {
    result = renderer->CreateMeshPure(streams, counts, d.indexCount, positions, 0, &rendererMesh_);
  } else if (normals == nullptr) {
    result = renderer->CreateMeshTextured_1VB(streams, counts, d.indexCount, positions, 0, texCoords, 2, &rendererMesh_);
  } else if (d.tangents != nullptr && d.binormals != nullptr) {
    result = renderer->CreateMeshTexTBN(streams, counts, d.indexCount, positions, 0, d.tangents[0], 1,
                                        d.binormals[0], 1, normals, 1, texCoords, 2, &rendererMesh_);
  } else {
    result = renderer->CreateMeshTexNormal(streams, counts, d.indexCount, positions, 0, normals, 1, texCoords, 2,
                                           &rendererMesh_);
  }
  if (FAILED(result)) ReleaseAndClear(rendererMesh_);
  return rendererMesh_ != nullptr;
}

HRESULT MeshSceneNode::ApplyMaterial() {
  if (instance_ == nullptr) return E_FAIL;
  IRenderer::IStandardMaterial* standard = nullptr;
  // Without a material, or when its renderer material cannot be had, the instance gets null. The
  // reference from GetRendererMaterial is released after SetMaterial.
  if (material_ != nullptr && FAILED(material_->GetRendererMaterial(&standard))) standard = nullptr;
  const HRESULT result = instance_->SetMaterial(standard);
  ReleaseAndClear(standard);
  return result;
}

HRESULT MeshSceneNode::GetOwnBoundingBox(BoundingBox* out) {
  if (out == nullptr || mesh_ == nullptr) return E_FAIL;
  BoundingBox box;
  mesh_->GetBoundingBox(&box);
  for (int corner = 0; corner < 8; ++corner) {
    // Bits 0, 1 and 2 of the corner index pick max over min for x, y and z. Example: corner 5
    // (binary 101) is (max.x, min.y, max.z).
    Vector4 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
              (corner & 4) ? box.max.z : box.min.z, 1.0f);
    p.TransformInPlace(world_);
    // The first corner seeds the box, so nothing depends on what out held before.
    if (corner == 0) {
      out->min = out->max = p;
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      if (p.At(i) < out->min.At(i)) out->min.At(i) = p.At(i);
      if (p.At(i) > out->max.At(i)) out->max.At(i) = p.At(i);
    }
  }
  return S_OK;
}

HRESULT MeshSceneNode::GetBoundingBox(BoundingBox* out) {
  const HRESULT result = GetOwnBoundingBox(out);
  if (FAILED(result)) return result;
  // Walks a copy of the child list and grows the box by each child's minimum and maximum corners.
  for (ISceneNode* child : children_.Snapshot()) {
    BoundingBox childBox;
    child->GetBoundingBox(&childBox);
    out->Extend(childBox.min);
    out->Extend(childBox.max);
  }
  return S_OK;
}

HRESULT MeshSceneNode::SetMaterial(IMaterial* material) {
  if (material == nullptr) return E_FAIL;
  IMaterial* kept = nullptr;
  const HRESULT found = material->QueryInterface(IID_IMaterial, reinterpret_cast<void**>(&kept));
  // The old material is dropped only after the query succeeds, so a failed call keeps it.
  if (FAILED(found)) return found;
  ReleaseAndClear(material_);
  material_ = kept;
  return ApplyMaterial();
}

HRESULT MeshSceneNode::GetMaterial(IMaterial** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (material_ == nullptr) return E_FAIL;
  return material_->QueryInterface(IID_IMaterial, reinterpret_cast<void**>(out));
}

HRESULT MeshSceneNode::ResetMaterial() {
  MaterialManager* materials = MaterialManager::Existing();
  if (materials == nullptr) return E_FAIL;
  CMaterial* fallback = materials->Get("default");
  ReleaseAndClear(material_);
  material_ = fallback;
  return ApplyMaterial();
}

HRESULT MeshSceneNode::GetMeshData(MeshData* out) {
  if (out == nullptr || mesh_ == nullptr) return E_FAIL;
  *out = mesh_->GetMeshData();
  return S_OK;
}

}  // namespace KVR_Scenes
