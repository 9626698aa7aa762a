// The one door to the scenes plugin's named resources: Load decides by the path which manager
// gets a file (images to textures, .glow files to particle effects, everything else through the
// core's readers, every loaded item under the one name given). The pointer handed out by the
// factory is not counted: AddRef and Release return 1.
#pragma once

#include <IFont.h>
#include <IMaterial.h>
#include <IMesh.h>
#include <ITexture.h>
#include <IVector.h>

inline constexpr IID IID_IResourceManager = {
    0x86E27D52, 0x8E89, 0x4A0D, {0xA1, 0x8B, 0xCB, 0xBA, 0x0F, 0x8A, 0x71, 0x13}};

// The options record of a load, selected by its first int32. Packed, read in place.
#pragma pack(push, 1)
struct LoadParams {
  int32_t kind;  // 1 texture, 2 material, 3 mesh
};
struct TextureLoadParams : LoadParams {
  uint32_t width;
  uint32_t height;
  int16_t mipLevels;
  TextureFormat format;
  uint8_t flag;
};
struct MaterialLoadParams : LoadParams {
  int32_t reserved0;
  uint8_t reserved1;
  uint8_t reserved2;
  uint8_t receiveShadows;
  const char* textureFolder;  // null reads as ""
};
struct MeshLoadParams : LoadParams {
  uint8_t nodeFlag;
  const MaterialLoadParams* material;  // or null
};
#pragma pack(pop)

enum LoadParamsKind : int32_t { LOAD_PARAMS_TEXTURE = 1, LOAD_PARAMS_MATERIAL = 2, LOAD_PARAMS_MESH = 3 };

struct IResourceManager : public IKVRObject {
  virtual HRESULT Load(const char* path, const char* name, const LoadParams* options) = 0;
  virtual HRESULT SetTextureParams(const TextureLoadParams* params) = 0;
  virtual HRESULT RemoveTexture(const char* name) = 0;
  virtual HRESULT GetTexture(const char* name, ITexture** out) = 0;
  virtual HRESULT SetMaterialParams(const MaterialLoadParams* params) = 0;
  virtual HRESULT RemoveMaterial(const char* name) = 0;
  virtual HRESULT GetMaterial(const char* name, IMaterial** out) = 0;
  virtual HRESULT SetMeshParams(const MeshLoadParams* params) = 0;
  virtual HRESULT RemoveMesh(const char* name) = 0;
  virtual HRESULT GetMesh(const char* name, IMesh** out) = 0;
  virtual HRESULT SetFontParams(int params) = 0;
  virtual HRESULT RemoveFont(const char* name) = 0;
  virtual HRESULT GetFont(const char* name, IFont** out) = 0;
  virtual HRESULT CreateVectorData(const char* name, uint32_t count, const VectorPrimitive* primitives) = 0;
  virtual HRESULT RemoveVectorData(const char* name) = 0;
  virtual HRESULT GetVectorData(const char* name, IVector** out) = 0;
  virtual HRESULT RemoveParticleEmitter(const char* name) = 0;
  virtual HRESULT GetParticleEmitter(const char* name, IKVRObject** out) = 0;
  virtual HRESULT DropUnusedResources() = 0;
};
