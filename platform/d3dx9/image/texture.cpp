// D3DX texture calls: creation with D3DX's defaults, image files in memory (decoded, resized,
// converted, with a box-filtered mip chain) and D3DXFilterTexture.
#include "image/convert.h"
#include "image/image.h"

#include <algorithm>
#include <cstring>

namespace kvr::dx {
namespace {

// Counts levels down to a largest side of 1: 16x4 halves through 16, 8, 4, 2 to 1, giving 5.
UINT FullChain(UINT w, UINT h) {
  UINT n = 1;
  for (UINT s = std::max(w, h); s > 1; s >>= 1) ++n;
  return n;
}

// Smallest power of two not below v, capped at kMaxImageDimension: 300 gives 512, 0 gives 1 and
// 20000 gives 16384.
UINT NextPowerOfTwo(UINT v) {
  UINT p = 1;
  while (p < v && p < kMaxImageDimension) p <<= 1;
  return p;
}

// Rows of a level in the device's pitch (DXT: rows of 4x4 blocks).
HRESULT WriteLevel(IDirect3DTexture9* t, UINT level, D3DFORMAT format, UINT w, UINT h, const std::vector<uint8_t>& data) {
  D3DLOCKED_RECT locked;
  HRESULT hr = t->LockRect(level, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  // Block formats store one row per four texel rows, and the source row length is taken from the
  // data's size divided by that row count.
  size_t rows = IsBlockFormat(format) ? (h + 3) / 4 : h;
  size_t rowBytes = rows ? data.size() / rows : 0;
  // A pitch shorter than one packed row would make the copy spill into the next row, so such a
  // lock is undone and refused.
  if (locked.Pitch < 0 || static_cast<size_t>(locked.Pitch) < rowBytes) {
    t->UnlockRect(level);
    return D3DERR_INVALIDCALL;
  }
  for (size_t r = 0; r < rows; ++r)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + r * locked.Pitch, data.data() + r * rowBytes, rowBytes);
  (void)w;
  return t->UnlockRect(level);
}

// Copies a level out of the texture into packed rows, the inverse of WriteLevel; for DXT1 at 8x8
// it reads 2 block rows of 16 bytes, 32 in all.
HRESULT ReadLevel(IDirect3DTexture9* t, UINT level, D3DFORMAT format, UINT w, UINT h, std::vector<uint8_t>* data) {
  D3DLOCKED_RECT locked;
  HRESULT hr = t->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  size_t rows = IsBlockFormat(format) ? (h + 3) / 4 : h;
  size_t total = LevelBytes(format, w, h), rowBytes = rows ? total / rows : 0;
  if (locked.Pitch < 0 || static_cast<size_t>(locked.Pitch) < rowBytes) {
    t->UnlockRect(level);
    return D3DERR_INVALIDCALL;
  }
  data->resize(total);
  for (size_t r = 0; r < rows; ++r)
    std::memcpy(data->data() + r * rowBytes, static_cast<const uint8_t*>(locked.pBits) + r * locked.Pitch, rowBytes);
  return t->UnlockRect(level);
}

}  // namespace
}  // namespace kvr::dx

using namespace kvr::dx;

extern "C" HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  // Zero and both default sizes become 1; any other value is taken as given.
  if (width == 0 || width == D3DX_DEFAULT || width == D3DX_DEFAULT_NONPOW2) width = 1;
  if (height == 0 || height == D3DX_DEFAULT || height == D3DX_DEFAULT_NONPOW2) height = 1;
  if (IsBlockFormat(format)) {
    // Block formats need sides in multiples of 4: 5 becomes 8 and 8 stays 8.
    width = (width + 3) & ~3u;
    height = (height + 3) & ~3u;
  }
  if (width > kMaxImageDimension || height > kMaxImageDimension) return D3DERR_INVALIDCALL;
  UINT full = FullChain(width, height);
  // Zero, D3DX_DEFAULT or more levels than the chain holds all ask for the full chain.
  if (levels == 0 || levels == D3DX_DEFAULT || levels > full) levels = full;
  HRESULT hr = device->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
  // A colour format the device lacks falls back to A8R8G8B8, as D3DX picks the closest format;
  // callers see the format in the level description.
  if (FAILED(hr) && hr != D3DERR_OUTOFVIDEOMEMORY && hr != E_OUTOFMEMORY && !(usage & D3DUSAGE_DEPTHSTENCIL) &&
      format != D3DFMT_A8R8G8B8)
    hr = device->CreateTexture(width, height, levels, usage, D3DFMT_A8R8G8B8, pool, texture, nullptr);
  return hr;
}

extern "C" HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID data, UINT bytes, D3DXIMAGE_INFO* info) {
  if (!data || !info) return D3DERR_INVALIDCALL;
  Image img;
  HRESULT hr = DecodeImage(static_cast<const uint8_t*>(data), bytes, &img);
  // The whole file is decoded to fill the info; every failure other than lack of memory is
  // reported as invalid data.
  if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : D3DXERR_INVALIDDATA;
  *info = {img.width, img.height, 1, static_cast<UINT>(img.levels.size()), img.format, D3DRTYPE_TEXTURE, img.fileFormat};
  return S_OK;
}

extern "C" HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, LPCVOID data, UINT bytes,
                                                     IDirect3DTexture9** texture) {
  // Keeps the file's pixels but asks for power-of-two sides, the full mip chain and the format the
  // file decodes to, in the managed pool.
  return D3DXCreateTextureFromFileInMemoryEx(device, data, bytes, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                             nullptr, texture);
}

extern "C" HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID data, UINT bytes, UINT width,
                                                       UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                       D3DPOOL pool, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO* info,
                                                       PALETTEENTRY*, IDirect3DTexture9** texture) {
  if (!device || !data || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // An image the device cannot hold is refused before its pixels are decoded.
  D3DCAPS9 caps = {};
  UINT maxDimension = kMaxImageDimension;
  // The smallest of the fixed limit and the device's reported maximum width and height becomes the
  // decode limit; caps reporting zero leave the fixed limit.
  if (SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth && caps.MaxTextureHeight)
    maxDimension = std::min<UINT>({maxDimension, caps.MaxTextureWidth, caps.MaxTextureHeight});
  Image img;
  HRESULT hr = DecodeImage(static_cast<const uint8_t*>(data), bytes, &img, maxDimension);
  if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : D3DXERR_INVALIDDATA;
  if (info)
    *info = {img.width, img.height, 1, static_cast<UINT>(img.levels.size()), img.format, D3DRTYPE_TEXTURE, img.fileFormat};

  // Zero, D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE keep the file's side, D3DX_DEFAULT rounds it up
  // to a power of two, and anything else is capped at kMaxImageDimension.
  auto size = [](UINT requested, UINT file) {
    if (requested == 0 || requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return file;
    if (requested == D3DX_DEFAULT) return NextPowerOfTwo(file);
    return std::min(requested, kMaxImageDimension);
  };
  UINT w = size(width, img.width), h = size(height, img.height);
  D3DFORMAT target = (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) ? img.format : format;
  bool sameSize = w == img.width && h == img.height;
  // Block and bump formats are kept as they are; the rest goes through the converter.
  if (target != img.format && !(CanConvert(img.format) && (CanConvert(target) || IsBlockFormat(target))))
    return D3DXERR_INVALIDDATA;
  if (!sameSize && !CanConvert(img.format)) return D3DXERR_INVALIDDATA;
  if (IsBlockFormat(target)) {
    w = (w + 3) & ~3u;
    h = (h + 3) & ~3u;
    // Rounding a block format's sides up to 4 can turn an unresized image into a resized one, so
    // sameSize is taken again.
    sameSize = w == img.width && h == img.height;
  }
  UINT full = FullChain(w, h);
  UINT levels;
  // D3DX_FROM_FILE keeps the file's level count only when no resize happens; resized images get
  // one level.
  if (mipLevels == D3DX_FROM_FILE) levels = sameSize ? static_cast<UINT>(img.levels.size()) : 1;
  else if (mipLevels == 0 || mipLevels == D3DX_DEFAULT) levels = full;
  else levels = std::min(mipLevels, full);

  IDirect3DTexture9* t = nullptr;
  hr = device->CreateTexture(w, h, levels, usage, target, pool, &t, nullptr);
  // A failed creation is tried once more as A8R8G8B8, but only when the decoded format can go
  // through the converter.
  if (FAILED(hr) && target != D3DFMT_A8R8G8B8 && CanConvert(img.format)) {
    target = D3DFMT_A8R8G8B8;  // the device lacks the format: fall back to plain 32-bit colour
    hr = device->CreateTexture(w, h, levels, usage, target, pool, &t, nullptr);
  }
  if (FAILED(hr)) return hr;
  // The loop below follows the level count the created texture reports, not the count that was
  // asked for.
  levels = t->GetLevelCount();

  // Work level in the file's format (resized when asked), then each level converted. The file's
  // own levels are read in place, not copied.
  std::vector<uint8_t> made;
  // work points at the current level in the file's format: the file's first level, or after a
  // resize or box filter the buffer held in made.
  const uint8_t* work = img.levels[0].data();
  D3DFORMAT workFormat = img.format;
  if (!sameSize) {
    if (ResizeLevel(img.levels[0].data(), img.format, img.width, img.height, w, h, &made)) work = made.data();
    else hr = D3DXERR_INVALIDDATA;
  }
  UINT lw = w, lh = h;
  for (UINT level = 0; level < levels && SUCCEEDED(hr); ++level) {
    std::vector<uint8_t> converted;
    // A level is copied straight from the file only when no resize took place, the file holds that
    // level and the target format is the file's own.
    bool fromFile = sameSize && level < img.levels.size() && img.format == target;
    if (!fromFile && !ConvertLevel(work, workFormat, lw, lh, target, &converted)) hr = D3DXERR_INVALIDDATA;
    if (SUCCEEDED(hr)) hr = WriteLevel(t, level, target, lw, lh, fromFile ? img.levels[level] : converted);
    // The next level is box filtered from work only when the file cannot supply it directly;
    // swapping into made keeps the new level alive as work.
    if (level + 1 < levels && SUCCEEDED(hr) && !(sameSize && level + 1 < img.levels.size() && img.format == target)) {
      std::vector<uint8_t> next;
      if (!CanConvert(workFormat) || !BoxFilterLevel(work, workFormat, lw, lh, &next)) hr = D3DXERR_INVALIDDATA;
      made.swap(next);
      work = made.data();
    }
    // Sides halve down to a floor of 1: 5x1 goes to 2x1 and then 1x1.
    lw = std::max(1u, lw / 2);
    lh = std::max(1u, lh / 2);
  }
  // On any failure the half-filled texture is released and nothing is stored in *texture, which
  // was set to null at entry.
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *texture = t;
  return S_OK;
}

extern "C" HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* base, const PALETTEENTRY*, UINT sourceLevel, DWORD) {
  if (!base) return D3DERR_INVALIDCALL;
  IDirect3DTexture9* t = nullptr;
  // QueryInterface adds a reference to the texture, which the Release at the end gives back.
  if (FAILED(base->QueryInterface(IID_IDirect3DTexture9, reinterpret_cast<void**>(&t))) || !t)
    return D3DERR_INVALIDCALL;
  if (sourceLevel == D3DX_DEFAULT) sourceLevel = 0;
  UINT levels = t->GetLevelCount();
  D3DSURFACE_DESC desc;
  // A source level past the last one fails without touching the texture.
  HRESULT hr = sourceLevel < levels ? t->GetLevelDesc(sourceLevel, &desc) : D3DERR_INVALIDCALL;
  std::vector<uint8_t> work;
  if (SUCCEEDED(hr)) hr = ReadLevel(t, sourceLevel, desc.Format, desc.Width, desc.Height, &work);
  UINT w = desc.Width, h = desc.Height;
  // Each level below the source is box filtered from the level above it, written, and then becomes
  // the input of the next pass.
  for (UINT level = sourceLevel + 1; level < levels && SUCCEEDED(hr); ++level) {
    std::vector<uint8_t> next;
    if (!BoxFilterLevel(work.data(), desc.Format, w, h, &next)) {
      hr = D3DERR_INVALIDCALL;
      break;
    }
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    hr = WriteLevel(t, level, desc.Format, w, h, next);
    work.swap(next);
  }
  t->Release();
  return hr;
}
