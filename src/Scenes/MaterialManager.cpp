/*
 * Keeps the named materials. The constructor seeds a "default" material, and Get returns it for
 * any unknown name. AddFromFormat builds a material from a format object's data, then finds and
 * loads each stage's texture through the TextureManager. SetLoadParams sets the texture folder
 * used when no options are given.
 */
#include "MaterialManager.h"

#include <cstring>

#include "ResourceManager.h"
#include "TextureManager.h"
#include "string_utils.h"

namespace KVR_Scenes {

MaterialManager::MaterialManager() {
  params_.kind = LOAD_PARAMS_MATERIAL;
  params_.reserved2 = 1;
  params_.receiveShadows = 1;
  // The parameters' folder pointer always points into folder_, which owns the text.
  params_.textureFolder = folder_.c_str();
  CMaterial* material = new CMaterial("default");
  map_.Insert("default", material);
  static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  static const float black[3] = {0.0f, 0.0f, 0.0f};
  material->SetTexture(0, "default");
  material->SetAmbient(white);
  material->SetDiffuse(white);
  material->SetSpecular(black);
  material->SetShininess(10.0f);
  material->SetAlphaTest(false);
  material->SetLightingModel(0);
  material->SetAnisotropicFilter(true);
  LogInfo("MaterialManager created successfuly.");
}

MaterialManager::~MaterialManager() { map_.DestroyAll(__FILE_NAME__, __LINE__); }

HRESULT MaterialManager::SetLoadParams(const MaterialLoadParams* params) {
  // Null parameters are ignored and still answer S_OK.
  if (params == nullptr) return S_OK;
  params_ = *params;
  folder_ = params->textureFolder != nullptr ? params->textureFolder : "";
  // The copy brought the caller's pointer along, so it is pointed back at the manager's own
  // string.
  params_.textureFolder = folder_.c_str();
  return S_OK;
}

HRESULT MaterialManager::AddFromFormat(IFMaterial* material, const std::string& name,
                                       const MaterialLoadParams* options) {
  // A duplicate name is refused before any data is read.
  if (map_.Contains(name)) {
    LogWarning("MaterialManager: material **" + name + "** is already loaded.");
    return E_FAIL;
  }
  MaterialData data = {};
  if (material == nullptr || FAILED(material->GetData(&data))) {
    LogWarning("MaterialManager:: failed to get material data from IFMaterial. Name **" + name + "**.");
    return E_FAIL;
  }
  CMaterial* resource = new CMaterial(name.c_str());
  resource->SetLightingModel(data.lightingModel);
  // When options are given, their receiveShadows value overrides the one in the data.
  resource->SetReceiveShadows(options != nullptr ? options->receiveShadows != 0 : data.receiveShadows != 0);
  resource->SetNormalTechnique(data.normalTechnique);
  resource->SetParallaxTechnique(data.parallaxTechnique);
  resource->SetHeightDeltaScale(data.heightDeltaScale);
  resource->SetHeightScale(data.heightScale);
  resource->SetAmbient(data.ambient);
  resource->SetDiffuse(data.diffuse);
  resource->SetSpecular(data.specular);
  resource->SetShininess(data.shininess);
  resource->SetAnisotropicFilter(data.anisotropicFilter != 0);
  resource->SetAlphaTest(data.alphaTest != 0);
  // Options replace the manager's folder even when their folder is null, which then means no
  // folder.
  const char* folderText = options != nullptr ? options->textureFolder : folder_.c_str();
  const std::string folder = folderText != nullptr ? folderText : "";
  for (int i = 0; i < CMaterial::kStageCount; ++i) {
    const char* path = data.textures[i].path;
    // The path field may fill its array with no terminator, so strnlen keeps the read inside it.
    const std::string slotPath(path, strnlen(path, sizeof data.textures[i].path));
    if (slotPath.empty()) continue;
    // The texture is registered under the file-name part of the slot path.
    const std::string textureName = GetFileName(slotPath);
    const std::string found = FindTextureFile(folder, slotPath);
    if (found.empty()) {
      LogWarning("MaterialManager: texture **" + slotPath + "** of material **" + name + "** not found in **" +
                 folder + "**; the stage keeps its texture.");
      continue;
    }
    // A failed load leaves the stage's texture as it was, and the material is still added.
    if (SUCCEEDED(LoadTextureFile(found, textureName))) resource->SetTexture(i, textureName.c_str());
  }
  map_.Insert(name, resource);
  return S_OK;
}

std::string MaterialManager::FindTextureFile(const std::string& folder, const std::string& slotPath) {
  // Texture paths are relative to the folder; without one they stand as given.
  const std::string inFolder = folder.empty() ? slotPath : folder + "\\" + slotPath;
  if (SUCCEEDED(FsExists(inFolder.c_str()))) return inFolder;
  // A folder inside an archive also finds the texture at the archive's root.
  const size_t archiveEnd = folder.find(';');
  if (archiveEnd == std::string::npos) return "";
  const std::string atRoot = folder.substr(0, archiveEnd + 1) + GetFileName(slotPath);
  // The fallback is skipped when it equals the path already tried.
  return atRoot != inFolder && SUCCEEDED(FsExists(atRoot.c_str())) ? atRoot : "";
}

HRESULT MaterialManager::LoadTextureFile(const std::string& path, const std::string& textureName) {
  if (FAILED(FsExists(path.c_str()))) return E_FAIL;
  // Image files go straight to the TextureManager. Other files are loaded as a transfer, handed to
  // AddImages and then released.
  if (ResourceManager::IsImageFile(path)) return TextureManager::GetInstance()->Load(path, textureName, nullptr);
  IFileTransfer* transfer = nullptr;
  HRESULT result = FsLoad(path.c_str(), &transfer);
  if (FAILED(result) || transfer == nullptr) {
    LogWarning("MaterialManager:: Failed to load texture from**" + path + "** file.");
    // A success code that came with no transfer is reported as E_FAIL.
    return FAILED(result) ? result : E_FAIL;
  }
  result = TextureManager::GetInstance()->AddImages(transfer, textureName, nullptr);
  transfer->Release();
  return result;
}

HRESULT MaterialManager::Load(const std::string& path, const std::string& name, const LoadParams* options) {
  (void)path, (void)options;
  if (map_.Contains(name)) {
    LogWarning("MaterialManager: material with name **" + name + "** is already loaded.");
    return E_FAIL;
  }
  // Apart from refusing a duplicate name, nothing is loaded, and the call still answers S_OK.
  LogWarning("MaterialManager::Load(const char *file_name, const char *name) not working yet.");
  return S_OK;
}

HRESULT MaterialManager::Add(CMaterial* material) { return map_.Add(material); }

HRESULT MaterialManager::Remove(const std::string& name) { return map_.Remove(name); }

CMaterial* MaterialManager::Get(const std::string& name) {
  CMaterial* material = map_.Get(name);
  return material != nullptr ? material : map_.GetQuiet("default");
}

HRESULT MaterialManager::DropUnused() {
  // The name "default" is passed along, the same material that Get falls back to.
  map_.DropUnused("default");
  return S_OK;
}

}  // namespace KVR_Scenes
