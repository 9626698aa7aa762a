/*
 * Routes each resource request to the manager for its kind and keeps no state of its own. Load
 * picks the route from the path: renderer image extensions go to the texture manager and ".glow"
 * files to the particle manager. Any other file is read through FsLoad, and each of its items goes
 * to the manager for that item's kind, all under one name. Each Get turns the manager's new
 * reference into the caller's interface through HandOut. The constructor creates the six manager
 * singletons and the destructor destroys them in a fixed order.
 */
#include "ResourceManager.h"

#include <cstring>

#include <IFMaterial.h>
#include <IFMesh.h>

#include "FontManager.h"
#include "MaterialManager.h"
#include "MeshManager.h"
#include "Particles/ParticleManager.h"
#include "TextureManager.h"
#include "VectorsManager.h"
#include "string_utils.h"

namespace KVR_Scenes {

namespace {

// Constructing a std::string from a null pointer is undefined, so a null name or path becomes the
// empty string.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The facade's Get: the caller's reference comes from QueryInterface, the manager's is dropped.
template <class Resource, class Interface>
HRESULT HandOut(Resource* resource, REFIID iid, Interface** out) {
  // Get already returned a new reference, so it is released even when there is nowhere to put it;
  // otherwise it would leak.
  if (out == nullptr) {
    if (resource != nullptr) resource->Release();
    return E_POINTER;
  }
  *out = nullptr;
  // A missing resource leaves *out null; the manager has already logged the not-found warning.
  if (resource == nullptr) return E_FAIL;
  // QueryInterface adds the caller's reference and the Release below drops the manager's. The
  // count ends as it was plus one held by the caller, and on a failed query the resource only
  // loses the manager's reference.
  const HRESULT result = resource->QueryInterface(iid, reinterpret_cast<void**>(out));
  resource->Release();
  return result;
}

}  // namespace

// Each GetInstance call creates its manager, so every manager exists before any facade call
// reaches it.
ResourceManager::ResourceManager() : KVRObjectImpl("ResourceManager", OBJECT_TYPE_BASE) {
  TextureManager::GetInstance();
  MaterialManager::GetInstance();
  MeshManager::GetInstance();
  FontManager::GetInstance();
  VectorsManager::GetInstance();
  ParticleManager::GetInstance();
  LogInfo("ResourceManager created successfuly.");
}

// Particles go first, and fonts and materials go before textures. Fonts and materials hold
// CTexture references, so they let go of those while the texture manager still exists.
ResourceManager::~ResourceManager() {
  ParticleManager::DestroyInstance();
  FontManager::DestroyInstance();
  MaterialManager::DestroyInstance();
  TextureManager::DestroyInstance();
  MeshManager::DestroyInstance();
  VectorsManager::DestroyInstance();
}

// The renderer's list is split into words at spaces, tabs, CR, LF and ';', and the whole extension
// must equal one word. For the list "png; jpg" the first word is "png" (length 3); strspn then
// skips "; " and the next word is "jpg".
bool ResourceManager::IsImageFile(const std::string& path) {
  const char* list = nullptr;
  // Without a renderer or its list, no file counts as an image, and images fall through to the
  // other load paths.
  if (g_module.renderer == nullptr || FAILED(g_module.renderer->GetImageFileExtensions(&list)) || list == nullptr)
    return false;
  const std::string extension = GetFileExtension(path);
  const char* separators = " \t\r\n;";
  for (const char* word = list; *word != '\0';) {
    const size_t length = std::strcspn(word, separators);
    // A zero length only occurs at a leading separator; the check keeps an empty extension from
    // matching it.
    if (length != 0 && extension.compare(0, std::string::npos, word, length) == 0) return true;
    word += length;
    word += std::strspn(word, separators);
  }
  return false;
}

bool ResourceManager::IsGlowFile(const std::string& path) {
  // At least one character must come before the suffix. "a.glow" has size 6 and is compared from
  // index 1, while ".glow" alone (size 5) is refused.
  return path.size() >= 6 && path.compare(path.size() - 5, 5, ".glow") == 0;
}

HRESULT ResourceManager::SetName(const char* name) {
  (void)name;
  return S_OK;
}

HRESULT ResourceManager::Load(const char* path, const char* name, const LoadParams* options) {
  const std::string filePath = Text(path), resourceName = Text(name);
  // The image test runs before the glow test. The texture manager gets the options as given, and
  // the particle manager gets none.
  if (IsImageFile(filePath)) return TextureManager::GetInstance()->Load(filePath, resourceName, options);
  if (IsGlowFile(filePath)) return ParticleManager::GetInstance()->Load(filePath, resourceName);
  return LoadItems(filePath.c_str(), resourceName.c_str(), options);
}

// Hands every item of the loaded file to the manager of its kind, all under the one name. The
// managers report their own refusals; the load itself succeeds once the file was read.
HRESULT ResourceManager::LoadItems(const char* path, const char* name, const LoadParams* options) {
  // The transfer's reference belongs to this call and is released on both the failure path and the
  // success path.
  IFileTransfer* transfer = nullptr;
  const HRESULT loaded = FsLoad(path, &transfer);
  if (FAILED(loaded) || transfer == nullptr) {
    // A failed FsLoad may still have produced a transfer, so it is released before returning.
    ReleaseAndClear(transfer);
    LogWarning(std::string("ResourceManager:: Failed to load **") + path + "** file.");
    return E_FAIL;
  }
  // Mesh options carry their own material options, which then apply to the file's materials.
  // Material options alone reach only materials, and textures get the raw options whatever their
  // kind.
  const LoadParams* meshOptions = options != nullptr && options->kind == LOAD_PARAMS_MESH ? options : nullptr;
  const MaterialLoadParams* materialOptions = nullptr;
  if (meshOptions != nullptr)
    materialOptions = static_cast<const MeshLoadParams*>(options)->material;
  else if (options != nullptr && options->kind == LOAD_PARAMS_MATERIAL)
    materialOptions = static_cast<const MaterialLoadParams*>(options);

  FileTransferItem* items = nullptr;
  int32_t count = 0;
  // If any query fails, the item count becomes 0. The file then adds nothing but the load still
  // returns S_OK.
  if (FAILED(transfer->GetItems(&items)) || FAILED(transfer->GetCount(&count)) || items == nullptr) count = 0;
  for (int32_t i = 0; i < count; ++i) {
    const FileTransferItem& item = items[i];
    switch (item.kind) {
      case RESOURCE_KIND_MESH: {
        IFMesh* mesh = nullptr;
        // An item without an object or without the mesh interface is skipped silently.
        if (item.object == nullptr || FAILED(item.object->QueryInterface(IID_IFMesh, reinterpret_cast<void**>(&mesh))))
          break;
        MeshManager::GetInstance()->AddFromFormat(mesh, name, meshOptions);
        // The reference from QueryInterface is dropped once the mesh manager has made its own copy
        // from it.
        mesh->Release();
        break;
      }
      case RESOURCE_KIND_MATERIAL: {
        IFMaterial* material = nullptr;
        if (item.object == nullptr ||
            FAILED(item.object->QueryInterface(IID_IFMaterial, reinterpret_cast<void**>(&material))))
          break;
        MaterialManager::GetInstance()->AddFromFormat(material, name, materialOptions);
        material->Release();
        break;
      }
      // Texture, font and vector items hand over the whole transfer rather than the item, once for
      // each such item.
      case RESOURCE_KIND_TEXTURE:
        TextureManager::GetInstance()->AddImages(transfer, name, options);
        break;
      case RESOURCE_KIND_BITMAP_FONT:
        FontManager::GetInstance()->AddFromFormat(transfer, name);
        break;
      case RESOURCE_KIND_VECTOR_IMAGE:
        VectorsManager::GetInstance()->AddFromFormat(transfer, name);
        break;
      // An unknown kind is logged and the loop goes on with the remaining items.
      default:
        LogWarning(std::string("ResourceManager: unknown format type of **") + path + "** .");
        break;
    }
  }
  transfer->Release();
  return S_OK;
}

HRESULT ResourceManager::SetTextureParams(const TextureLoadParams* params) {
  // The result of SetLoadParams is not checked, so this always reports success.
  TextureManager::GetInstance()->SetLoadParams(params);
  return S_OK;
}

HRESULT ResourceManager::RemoveTexture(const char* name) { return TextureManager::GetInstance()->Remove(Text(name)); }

HRESULT ResourceManager::GetTexture(const char* name, ITexture** out) {
  return HandOut(TextureManager::GetInstance()->Get(Text(name)), IID_ITexture, out);
}

HRESULT ResourceManager::SetMaterialParams(const MaterialLoadParams* params) {
  MaterialManager::GetInstance()->SetLoadParams(params);
  return S_OK;
}

HRESULT ResourceManager::RemoveMaterial(const char* name) {
  return MaterialManager::GetInstance()->Remove(Text(name));
}

HRESULT ResourceManager::GetMaterial(const char* name, IMaterial** out) {
  return HandOut(MaterialManager::GetInstance()->Get(Text(name)), IID_IMaterial, out);
}

HRESULT ResourceManager::SetMeshParams(const MeshLoadParams* params) {
  MeshManager::GetInstance()->SetLoadParams(params);
  return S_OK;
}

HRESULT ResourceManager::RemoveMesh(const char* name) { return MeshManager::GetInstance()->Remove(Text(name)); }

HRESULT ResourceManager::GetMesh(const char* name, IMesh** out) {
  return HandOut(MeshManager::GetInstance()->Get(Text(name)), IID_IMesh, out);
}

HRESULT ResourceManager::SetFontParams(int params) {
  // The font manager takes a pointer, so the value is widened into a local that stays valid only
  // for this call.
  const int32_t value = params;
  return FontManager::GetInstance()->SetLoadParams(&value);
}

HRESULT ResourceManager::RemoveFont(const char* name) { return FontManager::GetInstance()->Remove(Text(name)); }

HRESULT ResourceManager::GetFont(const char* name, IFont** out) {
  return HandOut(FontManager::GetInstance()->Get(Text(name)), IID_IFont, out);
}

HRESULT ResourceManager::CreateVectorData(const char* name, uint32_t count, const VectorPrimitive* primitives) {
  IRenderer::IVectorImage* image = nullptr;
  const HRESULT created =
      g_module.renderer != nullptr ? g_module.renderer->CreateVectorImage(count, primitives, &image) : E_FAIL;
  if (FAILED(created) || image == nullptr) {
    ReleaseAndClear(image);  // a failed creation may still hand out an image
    LogWarning("ResourceManager: Failed to create vector data resource **" + Text(name) + "**.");
    return E_FAIL;
  }
  // The vector is built under the caller's name. The local image reference is dropped once the
  // vector holds the image.
  CVector* vector = new CVector(Text(name).c_str(), image);
  image->Release();
  VectorsManager::GetInstance()->Add(vector);
  // This drops the reference from new after Add, so the vector lives on only through what the
  // manager keeps.
  vector->Release();
  return S_OK;
}

HRESULT ResourceManager::RemoveVectorData(const char* name) {
  return VectorsManager::GetInstance()->Remove(Text(name));
}

HRESULT ResourceManager::GetVectorData(const char* name, IVector** out) {
  return HandOut(VectorsManager::GetInstance()->Get(Text(name)), IID_IVector, out);
}

HRESULT ResourceManager::RemoveParticleEmitter(const char* name) {
  return ParticleManager::GetInstance()->Remove(Text(name));
}

HRESULT ResourceManager::GetParticleEmitter(const char* name, IKVRObject** out) {
  // Emitters are handed out only through the base object interface.
  return HandOut(ParticleManager::GetInstance()->Get(Text(name)), IID_IKVRObject, out);
}

// Materials go before textures, so textures only a dropped material used go in the same call.
HRESULT ResourceManager::DropUnusedResources() {
  // Meshes are dropped first, so materials held only by dropped meshes can go in the material step
  // below. Vector data has no step here.
  MeshManager::GetInstance()->DropUnused();
  MaterialManager::GetInstance()->DropUnused();
  TextureManager::GetInstance()->DropUnused();
  FontManager::GetInstance()->DropUnused();
  ParticleManager::GetInstance()->DropUnused();
  return S_OK;
}

}  // namespace KVR_Scenes
