/*
 * Owns up to two pixel planes whose byte sizes follow from width, height and format, and hands
 * them out for filling and reading. The constructor checks the dimensions, then allocates each
 * plane the format has. GetData and SetData reach a plane only when PlaneSize says the format has
 * it and it was allocated.
 */
#include "CFTexture.h"

#include <cstring>
#include <new>

CFTexture::CFTexture(const TextureDesc& desc) {
  const bool known = desc.format >= FILE_TEXTURE_RGB && desc.format <= FILE_TEXTURE_ALPHA;
  if (desc.width <= 0 || desc.height <= 0 || desc.width > kMaxTextureSide || desc.height > kMaxTextureSide) return;
  width_ = desc.width;
  height_ = desc.height;
  format_ = desc.format;
  if (!known) return;
  // If the second plane cannot be allocated, the first is freed too, so a texture has all its
  // planes or none.
  for (int32_t plane = 0; plane < 2; ++plane) {
    const size_t size = PlaneSize(plane);
    if (size == 0) continue;
    planes_[plane].reset(new (std::nothrow) uint8_t[size]);
    if (planes_[plane] == nullptr) {
      planes_[0].reset();
      width_ = height_ = format_ = 0;
      return;
    }
  }
}

size_t CFTexture::PlaneSize(int32_t plane) const {
  const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  switch (format_) {
    case FILE_TEXTURE_RGB: return plane == 0 ? pixels * 3 : 0;
    // For example, a 4 x 2 texture with alpha gives plane 0 24 bytes and plane 1 8 bytes.
    case FILE_TEXTURE_RGB_ALPHA: return plane == 0 ? pixels * 3 : plane == 1 ? pixels : 0;
    case FILE_TEXTURE_ALPHA: return plane == 0 ? pixels : 0;
    default: return 0;
  }
}

HRESULT CFTexture::GetDesc(TextureDesc* out) {
  if (out == nullptr) return E_POINTER;
  *out = {width_, height_, format_};
  return S_OK;
}

HRESULT CFTexture::GetData(int32_t plane, uint8_t** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (PlaneSize(plane) == 0 || planes_[plane] == nullptr) return E_FAIL;
  *out = planes_[plane].get();
  return S_OK;
}

HRESULT CFTexture::SetData(int32_t plane, const uint8_t* data) {
  // A null source leaves the plane unchanged and still succeeds; otherwise exactly PlaneSize bytes
  // are copied.
  if (data == nullptr) return S_OK;
  const size_t size = PlaneSize(plane);
  if (size == 0 || planes_[plane] == nullptr) return E_FAIL;
  std::memcpy(planes_[plane].get(), data, size);
  return S_OK;
}
