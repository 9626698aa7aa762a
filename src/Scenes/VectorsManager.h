// The named vector images: from the vector items of loaded kvg files, or built from
// primitives by the resource manager. No fallback; not dropped with unused resources.
#pragma once

#include <IFileTransfer.h>

#include "Resources/VectorRes.h"
#include "Singleton.h"
#include "resource_map.h"

namespace KVR_Scenes {

class VectorsManager : public Singleton<VectorsManager> {
 public:
  VectorsManager();
  virtual ~VectorsManager();

  // The transfer's first vector image under the name; a taken name warns and gives 0.
  virtual HRESULT AddFromFormat(IFileTransfer* transfer, const std::string& name);
  virtual HRESULT Add(CVector* vector);
  virtual HRESULT Remove(const std::string& name);
  virtual CVector* Get(const std::string& name);
  virtual HRESULT DropUnused();

 private:
  ResourceMap<CVector> map_{"VectorsManager: **", "VectorsManager: vector data **"};
};

}  // namespace KVR_Scenes
