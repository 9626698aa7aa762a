// MeshSceneNode: shows a mesh resource with a material through a renderer mesh of the vertex
// layout the mesh data calls for and one renderer instance, made with the scene's default node
// options. Without its mesh, material or renderer objects it exists but draws nothing.
#pragma once

#include <IMeshSceneNode.h>

#include "../Resources/MaterialRes.h"
#include "../Resources/MeshRes.h"
#include "SceneNode.h"

namespace KVR_Scenes {

class MeshSceneNode : public SceneNode, public virtual IMeshSceneNode {
 public:
  MeshSceneNode(const char* name, const char* material, const char* mesh, SceneContext* context,
                int32_t type = OBJECT_TYPE_MESH_NODE);
  ~MeshSceneNode() override;

  // The box around the eight corners of the mesh's box in world space.
  HRESULT GetOwnBoundingBox(BoundingBox* out) override;
  HRESULT GetBoundingBox(BoundingBox* out) override;

  HRESULT SetMaterial(IMaterial* material) override;
  HRESULT GetMaterial(IMaterial** out) override;
  HRESULT ResetMaterial() override;
  HRESULT GetMeshData(MeshData* out) override;

  void CutLoose() override;

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  // The renderer mesh of the mesh data's layout; false when the renderer made none.
  bool CreateRendererMesh();
  // The material's renderer material to the instance.
  HRESULT ApplyMaterial();

  IMaterial* material_ = nullptr;
  IRenderer::IMesh* rendererMesh_ = nullptr;
  CMesh* mesh_ = nullptr;
};

}  // namespace KVR_Scenes
