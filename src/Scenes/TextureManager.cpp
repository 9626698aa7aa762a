/*
 * Keeps the named texture resources, each wrapping a renderer texture. Textures are made from raw
 * pixels, from file-transfer batches or from files. A 2x2 checker under "default" is created with
 * the manager; it cannot be removed, survives DropUnused and is returned by Get for every unknown
 * name. When the default could not be created, Get returns null for names it does not know.
 */
#include "TextureManager.h"

#include <vector>

#include "string_utils.h"

namespace KVR_Scenes {

namespace {

constexpr uint32_t kFormatA8R8G8B8 = 5;

// A red and white checker, every alpha 0. The renderer takes each pixel's bytes in memory as
// R, G, B, A, so on this little-endian target red is 0x000000FF.
constexpr uint32_t kDefaultPixels[4] = {0x000000FF, 0x00FFFFFF, 0x00FFFFFF, 0x000000FF};

// out must be non-null; it is cleared first, so every failure leaves it null.
HRESULT CreatePixelTexture(const void* pixels, int width, int height, IRenderer::ITexture2D** out) {
  *out = nullptr;
  if (g_module.renderer == nullptr || width <= 0 || height <= 0) return E_FAIL;
  const Texture2DDesc desc = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, kFormatA8R8G8B8};
  // The renderer only reads the pixels of a new texture.
  const Texture2DLevelData level = {const_cast<void*>(pixels), static_cast<uint32_t>(width) * 4};
  const HRESULT result = g_module.renderer->CreateTextures(1, &desc, &level, out);
  if (FAILED(result) || *out == nullptr) {
    ReleaseAndClear(*out);
    // A success with no texture is reported as E_FAIL, and a renderer failure code is passed
    // through.
    return FAILED(result) ? result : E_FAIL;
  }
  return result;
}

}  // namespace

TextureManager::TextureManager() {
  params_.kind = LOAD_PARAMS_TEXTURE;
  // These defaults are stored only; SetLoadParams replaces them.
  params_.mipLevels = -1;
  params_.format = 11;
  IRenderer::ITexture2D* texture = nullptr;
  // On failure there is no "default" entry, so Get returns null for unknown names.
  if (FAILED(CreatePixelTexture(kDefaultPixels, 2, 2, &texture))) {
    KVR_LOG_ENTRY("Failed to create default texture.", LOG_ERROR);
    return;
  }
  map_.Insert("default", new CTexture("default", texture));
  // The local reference from creation is dropped after the resource has been made.
  texture->Release();
  LogInfo("TextureManager created successfuly.");
}

TextureManager::~TextureManager() { map_.DestroyAll(__FILE_NAME__, __LINE__); }

HRESULT TextureManager::SetLoadParams(const TextureLoadParams* params) {
  // A null pointer leaves the stored parameters unchanged.
  if (params != nullptr) params_ = *params;
  return S_OK;
}

HRESULT TextureManager::CreateFromPixels(const void* pixels, int width, int height, const std::string& name) {
  IRenderer::ITexture2D* texture = nullptr;
  // A null pixel pointer, a non-positive size or no renderer all fail here and are logged.
  if (pixels == nullptr || FAILED(CreatePixelTexture(pixels, width, height, &texture))) {
    KVR_LOG_ENTRY("TextureManager: failed to create **" + name + "** texture.", LOG_ERROR);
    return E_FAIL;
  }
  CTexture* resource = new CTexture(name.c_str(), texture);
  texture->Release();
  if (!map_.Insert(name, resource)) resource->Release();  // the existing entry stays
  return S_OK;
}

HRESULT TextureManager::AddImages(IFileTransfer* transfer, const std::string& name, const LoadParams* options) {
  (void)options;
  // An existing name is kept and the transfer is not read at all.
  if (map_.Contains(name)) return S_OK;
  if (transfer == nullptr) return E_FAIL;
  int32_t count = 0;
  // A transfer with no textures is not an error, and it answers S_OK.
  if (FAILED(transfer->GetKindCount(RESOURCE_KIND_TEXTURE, &count)) || count <= 0) return S_OK;
  FileTransferItem* items = nullptr;
  int32_t itemCount = 0;
  if (FAILED(transfer->GetItems(&items)) || FAILED(transfer->GetCount(&itemCount)) || items == nullptr) return S_OK;
  if (g_module.renderer == nullptr) return E_FAIL;
  // One slot for each texture the transfer reports, filled by the renderer in item order.
  std::vector<IRenderer::ITexture2D*> textures(static_cast<size_t>(count), nullptr);
  g_module.renderer->CreateTexturesFromTransfer(transfer, nullptr, textures.data());
  size_t k = 0;
  // The k-th texture goes with the k-th texture item; items of other kinds are skipped.
  for (int32_t i = 0; i < itemCount && k < textures.size(); ++i) {
    if (items[i].kind != RESOURCE_KIND_TEXTURE) continue;
    // The resource name is the given name followed by the item's reserved number.
    const std::string resourceName = name + IntToString(items[i].reserved);
    map_.Replace(name, new CTexture(resourceName.c_str(), textures[k++]));
  }
  // The local references in the vector are dropped once the resources have been made.
  for (IRenderer::ITexture2D*& texture : textures) ReleaseAndClear(texture);
  return S_OK;
}

HRESULT TextureManager::Load(const std::string& path, const std::string& name, const LoadParams* options) {
  std::string lowered = path;
  // An empty path and "none" in any letter case, for example "None", are refused.
  if (path.empty() || ToLower(lowered) == "none") return E_FAIL;
  // An existing name answers S_OK without the file being opened.
  if (map_.Contains(name)) return S_OK;
  IFile* file = nullptr;
  const HRESULT opened = FsOpen(path.c_str(), &file);
  if (FAILED(opened) || file == nullptr) {
    ReleaseAndClear(file);
    LogWarning("TextureManager:: load texture **" + name + "** failed. Error opening file: **" + path + "**.");
    return E_FAIL;
  }
  uint32_t size = 0;
  if (FAILED(file->GetSize(&size))) {
    file->Release();
    LogWarning("TextureManager:: load texture **" + name + "** failed. Unknown size of file: **" + path + "**.");
    return E_FAIL;
  }
  Texture2DDesc desc = {};
  ImageFileSource source = {nullptr, file};
  // Only texture load parameters give a descriptor; otherwise source.desc stays null.
  if (options != nullptr && options->kind == LOAD_PARAMS_TEXTURE) {
    const auto* params = static_cast<const TextureLoadParams*>(options);
    // The cast through int32_t turns a mip count of -1 into 4294967295.
    desc = {params->width, params->height, static_cast<uint32_t>(static_cast<int32_t>(params->mipLevels)),
            static_cast<uint32_t>(params->format)};
    source.desc = &desc;
  }
  IRenderer::ITexture2D* texture = nullptr;
  const HRESULT created =
      g_module.renderer != nullptr ? g_module.renderer->CreateTexturesFromFileData(1, &source, &texture) : E_FAIL;
  // The file is released whether or not the texture was made.
  file->Release();
  if (FAILED(created) || texture == nullptr) {
    ReleaseAndClear(texture);
    LogWarning("TextureManager:: load texture **" + name + "** failed: Error creating texture: **" + path + "**.");
    return E_FAIL;
  }
  map_.Insert(name, new CTexture(name.c_str(), texture));
  texture->Release();
  return S_OK;
}

HRESULT TextureManager::Add(CTexture* texture) { return map_.Add(texture); }

HRESULT TextureManager::Remove(const std::string& name) {
  const CTexture* texture = map_.Find(name);
  // The "default" texture cannot be removed; every other name goes through the map's Remove.
  if (texture != nullptr && texture->GetNameString() == "default") return E_FAIL;
  return map_.Remove(name);
}

CTexture* TextureManager::Get(const std::string& name) {
  CTexture* texture = map_.Get(name);
  // Unknown names get "default" through GetQuiet.
  return texture != nullptr ? texture : map_.GetQuiet("default");
}

HRESULT TextureManager::DropUnused() {
  // "default" is passed so that it is kept while other unused entries are dropped.
  map_.DropUnused("default");
  return S_OK;
}

}  // namespace KVR_Scenes
