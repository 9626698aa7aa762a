// ResourceManager: the IResourceManager facade. It holds no state of its own: it makes the six
// resource-kind managers, reaches them through their singletons and destroys them again.
#pragma once

#include <IResourceManager.h>

#include "KVRObject.h"
#include "Singleton.h"

namespace KVR_Scenes {

class ResourceManager : public KVRObjectImpl<IResourceManager, Counting::Uncounted, IID_IResourceManager>,
                        public Singleton<ResourceManager> {
 public:
  ResourceManager();
  ~ResourceManager() override;

  // Its extension is one of the renderer's image file extensions (case-sensitive).
  static bool IsImageFile(const std::string& path);
  // At least 6 characters ending in ".glow" (case-sensitive).
  static bool IsGlowFile(const std::string& path);

  HRESULT SetName(const char* name) override;  // the name stays
  HRESULT Load(const char* path, const char* name, const LoadParams* options) override;
  HRESULT SetTextureParams(const TextureLoadParams* params) override;
  HRESULT RemoveTexture(const char* name) override;
  HRESULT GetTexture(const char* name, ITexture** out) override;
  HRESULT SetMaterialParams(const MaterialLoadParams* params) override;
  HRESULT RemoveMaterial(const char* name) override;
  HRESULT GetMaterial(const char* name, IMaterial** out) override;
  HRESULT SetMeshParams(const MeshLoadParams* params) override;
  HRESULT RemoveMesh(const char* name) override;
  HRESULT GetMesh(const char* name, IMesh** out) override;
  HRESULT SetFontParams(int params) override;
  HRESULT RemoveFont(const char* name) override;
  HRESULT GetFont(const char* name, IFont** out) override;
  HRESULT CreateVectorData(const char* name, uint32_t count, const VectorPrimitive* primitives) override;
  HRESULT RemoveVectorData(const char* name) override;
  HRESULT GetVectorData(const char* name, IVector** out) override;
  HRESULT RemoveParticleEmitter(const char* name) override;
  HRESULT GetParticleEmitter(const char* name, IKVRObject** out) override;
  HRESULT DropUnusedResources() override;

 private:
  HRESULT LoadItems(const char* path, const char* name, const LoadParams* options);
};

}  // namespace KVR_Scenes
