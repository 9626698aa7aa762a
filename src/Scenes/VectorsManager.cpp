/*
 * Keeps named vector images in a resource map. AddFromFormat builds one from a file transfer
 * through the module's renderer, and the other methods hand straight to the map. The destructor
 * destroys every entry still held.
 */
#include "VectorsManager.h"

#include <vector>

namespace KVR_Scenes {

VectorsManager::VectorsManager() { LogInfo("VectorsManager created successfuly."); }

VectorsManager::~VectorsManager() { map_.DestroyAll(__FILE_NAME__, __LINE__); }

HRESULT VectorsManager::AddFromFormat(IFileTransfer* transfer, const std::string& name) {
  // A name already present is kept as it is, and the call still succeeds.
  if (map_.Contains(name)) {
    LogWarning("Vector data with name **" + name + "** is already loaded.");
    return S_OK;
  }
  if (transfer == nullptr) return E_FAIL;
  int32_t count = 0;
  // A transfer with no vector items, or whose count query fails, adds nothing and still returns
  // S_OK.
  if (FAILED(transfer->GetKindCount(RESOURCE_KIND_VECTOR_IMAGE, &count)) || count <= 0) return S_OK;
  std::vector<IRenderer::IVectorImage*> images(static_cast<size_t>(count), nullptr);
  const HRESULT created = g_module.renderer != nullptr
                              ? g_module.renderer->CreateVectorImagesFromTransfer(transfer, nullptr, images.data())
                              : E_FAIL;
  // A failed creation may still have handed out half-built images: none of them is kept.
  if (FAILED(created))
    for (IRenderer::IVectorImage*& image : images) ReleaseAndClear(image);
  map_.Insert(name, new CVector(name.c_str(), images[0]));
  // Only the first image goes into the entry; the references the creation call handed out are
  // released here, after the entry is built.
  for (IRenderer::IVectorImage*& image : images) ReleaseAndClear(image);
  return S_OK;
}

HRESULT VectorsManager::Add(CVector* vector) { return map_.Add(vector); }

HRESULT VectorsManager::Remove(const std::string& name) { return map_.Remove(name); }

CVector* VectorsManager::Get(const std::string& name) { return map_.Get(name); }

HRESULT VectorsManager::DropUnused() {
  map_.DropUnused();
  return S_OK;
}

}  // namespace KVR_Scenes
