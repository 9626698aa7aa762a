// The named meshes, copied from the mesh items of loaded files, and the built-in unit "cube"
// that answers unknown names.
#pragma once

#include <IFMesh.h>
#include <IResourceManager.h>

#include "Resources/MeshRes.h"
#include "Singleton.h"
#include "resource_map.h"

namespace KVR_Scenes {

class MeshManager : public Singleton<MeshManager> {
 public:
  MeshManager();
  virtual ~MeshManager();

  virtual HRESULT SetLoadParams(const MeshLoadParams* params);
  // Refuses a taken name and geometry whose indices leave their arrays.
  virtual HRESULT AddFromFormat(IFMesh* mesh, const std::string& name, const LoadParams* options);
  virtual HRESULT Add(CMesh* mesh);
  virtual HRESULT Remove(const std::string& name);
  virtual CMesh* Get(const std::string& name);
  virtual HRESULT DropUnused();

  const MeshLoadParams& LoadParamsCopy() const { return params_; }

 private:
  ResourceMap<CMesh> map_{"MeshManager: **", "MeshManager: mesh **"};
  MeshLoadParams params_ = {};
};

}  // namespace KVR_Scenes
