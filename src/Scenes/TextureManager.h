// The named textures: from image files (decoded by the renderer), from the texture items of a
// loaded file, or from raw pixels; and the built-in 2x2 "default" that answers unknown names.
#pragma once

#include <IFileTransfer.h>
#include <IResourceManager.h>

#include "Resources/TextureRes.h"
#include "Singleton.h"
#include "resource_map.h"

namespace KVR_Scenes {

class TextureManager : public Singleton<TextureManager> {
 public:
  TextureManager();
  virtual ~TextureManager();

  virtual HRESULT SetLoadParams(const TextureLoadParams* params);
  // Pixels are bytes R, G, B, A, rows packed.
  virtual HRESULT CreateFromPixels(const void* pixels, int width, int height, const std::string& name);
  virtual HRESULT AddImages(IFileTransfer* transfer, const std::string& name, const LoadParams* options);
  virtual HRESULT Load(const std::string& path, const std::string& name, const LoadParams* options);
  virtual HRESULT Add(CTexture* texture);
  virtual HRESULT Remove(const std::string& name);
  // A new reference; an unknown name warns and gives "default" (or null without it).
  virtual CTexture* Get(const std::string& name);
  virtual HRESULT DropUnused();

  const ResourceMap<CTexture>& Map() const { return map_; }

 private:
  ResourceMap<CTexture> map_{"TextureManager: **", "TextureManager: texture **"};
  TextureLoadParams params_ = {};
};

}  // namespace KVR_Scenes
