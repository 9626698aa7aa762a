// A loaded material: one MaterialData record, starting with the standard material's defaults.
#pragma once

#include <IFMaterial.h>

#include "counted_object.h"

class CFMaterial : public CountedObject<IFMaterial, IID_IFMaterial> {
 public:
  CFMaterial();
  HRESULT GetData(MaterialData* out) override;

  MaterialData data;
};
