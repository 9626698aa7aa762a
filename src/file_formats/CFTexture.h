// A loaded texture: one or two planes of pixels by format (see IFTexture.h). Dimensions that are not
// positive, too large or cannot be allocated leave a texture with no planes and width, height and
// format 0.
#pragma once

#include <memory>

#include <IFTexture.h>

#include "counted_object.h"

// The largest texture side any reader produces.
constexpr int64_t kMaxTextureSide = 16384;

class CFTexture : public CountedObject<IFTexture, IID_IFTexture> {
 public:
  explicit CFTexture(const TextureDesc& desc);

  HRESULT GetDesc(TextureDesc* out) override;
  HRESULT GetData(int32_t plane, uint8_t** out) override;
  HRESULT SetData(int32_t plane, const uint8_t* data) override;

 private:
  size_t PlaneSize(int32_t plane) const;  // 0 for a plane the format does not have

  std::unique_ptr<uint8_t[]> planes_[2];
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t format_ = 0;
};
