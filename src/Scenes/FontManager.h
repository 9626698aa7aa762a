// The named bitmap fonts, made by the renderer from the font items of loaded kft files. No
// fallback: an unknown name gives null.
#pragma once

#include <IFileTransfer.h>

#include "Resources/FontRes.h"
#include "Singleton.h"
#include "resource_map.h"

namespace KVR_Scenes {

class FontManager : public Singleton<FontManager> {
 public:
  FontManager();
  virtual ~FontManager();

  virtual HRESULT SetLoadParams(const int32_t* params);
  // The transfer's first font under the name.
  virtual HRESULT AddFromFormat(IFileTransfer* transfer, const std::string& name);
  virtual HRESULT Add(CFont* font);
  virtual HRESULT Remove(const std::string& name);
  virtual CFont* Get(const std::string& name);
  virtual HRESULT DropUnused();

 private:
  ResourceMap<CFont> map_{"FontManager: **", "FontManager: font **"};
  int32_t params_ = 4;
};

}  // namespace KVR_Scenes
