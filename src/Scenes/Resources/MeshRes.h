// CMesh: the plugin's own copy of a loaded mesh's geometry and its bounding box, from which the
// mesh scene node makes renderer meshes.
#pragma once

#include <IFMesh.h>
#include <IMesh.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class CMesh : public KVRObjectImpl<IMesh, Counting::Counted, IID_IMesh> {
 public:
  explicit CMesh(const char* name);
  ~CMesh() override;

  HRESULT GetBoundingBox(BoundingBox* out) override;

  const MeshData& GetMeshData() const { return data_; }
  // A deep copy; the box grows from the origin by every position. On an allocation failure
  // nothing is kept and the result is E_FAIL.
  HRESULT CopyMeshData(const MeshData* source);
  void ClearMeshData();
  void FreeMeshData();

 private:
  MeshData data_ = {};
  BoundingBox bounds_;
};

}  // namespace KVR_Scenes
