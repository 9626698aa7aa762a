// The named materials, made from the material items of loaded files (their texture files are
// loaded on the way), and the built-in "default" material that answers unknown names.
#pragma once

#include <IFMaterial.h>
#include <IResourceManager.h>

#include "Resources/MaterialRes.h"
#include "Singleton.h"
#include "resource_map.h"

namespace KVR_Scenes {

class MaterialManager : public Singleton<MaterialManager> {
 public:
  MaterialManager();
  virtual ~MaterialManager();

  // Copies the record; the texture folder text is copied too, so the caller may free it.
  virtual HRESULT SetLoadParams(const MaterialLoadParams* params);
  virtual HRESULT AddFromFormat(IFMaterial* material, const std::string& name, const MaterialLoadParams* options);
  // Reads no file yet.
  virtual HRESULT Load(const std::string& path, const std::string& name, const LoadParams* options);
  virtual HRESULT Add(CMaterial* material);
  virtual HRESULT Remove(const std::string& name);
  virtual CMaterial* Get(const std::string& name);
  virtual HRESULT DropUnused();
  // Loads one texture file under the texture name: an image through the texture manager, any
  // other file through the core's readers.
  virtual HRESULT LoadTextureFile(const std::string& path, const std::string& textureName);
  // Where a material's texture path is: in the texture folder, else (for a folder inside an
  // archive) at the archive's root under its file name; "" when it is in neither.
  static std::string FindTextureFile(const std::string& folder, const std::string& slotPath);

  // The manager's record; its folder points at the manager's own copy.
  const MaterialLoadParams& LoadParamsCopy() const { return params_; }

 private:
  ResourceMap<CMaterial> map_{"MaterialManager: **", "MaterialManager: material **"};
  MaterialLoadParams params_ = {};
  std::string folder_;
};

}  // namespace KVR_Scenes
