// The renderer's 2D texture: a managed-pool Direct3D texture with the description it was made
// with, its pair flag and the one level that may be mapped at a time.
#pragma once

#include "CKVRRenderer.h"
#include "texture_target.h"

// Exchanges the first and third byte of each 32-bit pixel (R, G, B, A <-> B, G, R, A).
void SwapRedBlue(uint32_t count, void* pixels);

class CKVRRenderer::CD3D9Texture2D : public CRefCount,
                                     public smart_pointers::CParentPtr<CKVRRenderer>,
                                     public IRenderer::ITexture2D,
                                     public ITextureTarget,
                                     public CDeviceResourceHolder {
 public:
  explicit CD3D9Texture2D(CKVRRenderer* renderer) : CParentPtr(renderer), CDeviceResourceHolder(renderer) {}
  ~CD3D9Texture2D() override;

  void ReleaseDeviceResources() override;
  HRESULT MoveToDevice(IDirect3DDevice9* device) override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetInfo(Texture2DDesc* out) override;
  HRESULT GetDesc(Texture2DDesc* out) override;
  HRESULT Map(uint32_t level, uint32_t mode, Texture2DLevelData* out) override;
  HRESULT Unmap(uint32_t level) override;

  IDirect3DTexture9* GetD3DTexture() override { return texture; }
  IDirect3DTexture9*& SystemMemoryCopy() override { return systemMemoryCopy; }
  CKVRRenderer* GetOwner() override { return GetParent(); }
  RowCoverage* Coverage() override { return &coverage; }

  IDirect3DTexture9* texture = nullptr;
  IDirect3DTexture9* systemMemoryCopy = nullptr;
  Texture2DDesc desc = {};
  uint32_t pairFlag = 0;
  // Forgotten whenever the texels may change: a map, drawing into the texture.
  RowCoverage coverage;

 private:
  static constexpr uint32_t kNotMapped = 0xFFFFFFFFu;
  uint32_t mappedLevel = kNotMapped;
  int32_t mappedPitch = 0;
  void* mappedBits = nullptr;
  uint8_t swapAtUnmap = 0;
};
