// Snapshots of the adapters' current modes and of one adapter's display modes, taken when the
// objects are made. Both hold the renderer.
#pragma once

#include <vector>

#include "CKVRRenderer.h"

class CKVRRenderer::CAdaptersInfo : public CRefCount,
                                    public smart_pointers::CParentPtr<CKVRRenderer>,
                                    public ICoreRenderer::IAdaptersInfo {
 public:
  // Throws the last failure code when an adapter's mode cannot be read.
  explicit CAdaptersInfo(CKVRRenderer* renderer);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetCount(uint32_t* out) override;
  HRESULT GetInfo(uint32_t index, AdapterInfo* out) override;

 private:
  std::vector<AdapterInfo> adapters_;
};

class CKVRRenderer::CAdapterDisplayModes : public CRefCount,
                                           public smart_pointers::CParentPtr<CKVRRenderer>,
                                           public ICoreRenderer::IAdapterDisplayModes {
 public:
  // Throws E_FAIL when a mode cannot be queried.
  CAdapterDisplayModes(CKVRRenderer* renderer, uint32_t adapter);
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT GetCount(uint32_t* out) override;
  HRESULT GetMode(uint32_t index, DisplayMode* out) override;

 private:
  std::vector<DisplayMode> modes_;
};
