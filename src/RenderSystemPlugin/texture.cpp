// Textures of the renderer: from raw level data, from the texture items of a file transfer and
// from image files read whole into memory, and the texture object's description, map and
// unmap. All live in the managed pool, so a lost device needs nothing from them.
#include "texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <IFTexture.h>
#include <IFile.h>
#include <IFileTransfer.h>

#include "IUnknown_functions_definitions.h"
#include "renderer_log.h"
#include "safe_release.h"
#include "texture_format.h"
#include "transfer_selection.h"

namespace {

// Image files larger than this are refused before their bytes are read.
constexpr uint32_t kMaxImageFileBytes = 256u << 20;
// Loaded texture items larger than this a side are refused.
constexpr int32_t kMaxTransferTextureSide = 16384;

// Bytes of one row and the number of rows of a level of w x h texels (DXT: rows of 4x4 blocks).
void LevelRows(D3DFORMAT format, uint32_t w, uint32_t h, uint32_t& rowBytes, uint32_t& rows) {
  // Row bytes are the bytes per texel times w for the uncompressed formats. DXT formats count 4x4
  // blocks of 8 bytes (DXT1) or 16 bytes, at least one block wide, with one row for every four
  // texel rows. A 16x16 DXT1 level gives 4 blocks x 8 = 32 bytes and 4 rows. The default branch
  // serves every format not named above, which among the table's formats means DXT3 and DXT5.
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_Q8W8V8U8:
      rowBytes = 4 * w;
      rows = h;
      break;
    case D3DFMT_A8:
      rowBytes = w;
      rows = h;
      break;
    case D3DFMT_V8U8:
      rowBytes = 2 * w;
      rows = h;
      break;
    case D3DFMT_DXT1:
      rowBytes = std::max(1u, (w + 3) / 4) * 8;
      rows = h / 4;
      break;
    default:  // DXT3, DXT5
      rowBytes = std::max(1u, (w + 3) / 4) * 16;
      rows = h / 4;
      break;
  }
}

// Swaps red and blue in width pixels of each of height rows. It steps by the pitch, so the padding
// past each row's pixels is left alone.
void SwapRows(uint32_t width, uint32_t height, uint8_t* bits, int32_t pitch) {
  for (uint32_t row = 0; row < height; ++row) SwapRedBlue(width, bits + static_cast<ptrdiff_t>(row) * pitch);
}

}  // namespace

// Works in place on count 4-byte pixels. Applying it twice restores the original bytes, which the
// swap at Map and the swap back at Unmap rely on.
void SwapRedBlue(uint32_t count, void* pixels) {
  uint8_t* p = static_cast<uint8_t*>(pixels);
  for (uint32_t i = 0; i < count; ++i, p += 4) std::swap(p[0], p[2]);
}

// Teardown goes through ReleaseDeviceResources, so a level still mapped is unlocked before the
// texture is released.
CKVRRenderer::CD3D9Texture2D::~CD3D9Texture2D() { ReleaseDeviceResources(); }

// The mapped level is unlocked before the texture that holds it is released. The map state and the
// coverage are reset as well, because the pointer and the clear rows describe texels that no
// longer exist. Each pointer is nulled, so a second call finds nothing to release.
void CKVRRenderer::CD3D9Texture2D::ReleaseDeviceResources() {
  if (mappedLevel != kNotMapped && texture) texture->UnlockRect(mappedLevel);
  mappedLevel = kNotMapped;
  mappedBits = nullptr;
  if (systemMemoryCopy) systemMemoryCopy->Release();
  systemMemoryCopy = nullptr;
  if (texture) texture->Release();
  texture = nullptr;
  coverage.Forget();
}

// Rebuilds the texture on another device: a new texture of the same size, level count, usage,
// format and pool, with each level copied row by row under a read-only lock. Nothing happens when
// there is no texture or OfAnotherDevice reports false. On any failure the partial copy is
// released and so is the old texture, leaving texture null and returning the failure. On success
// the copy replaces the old one.
HRESULT CKVRRenderer::CD3D9Texture2D::MoveToDevice(IDirect3DDevice9* device) {
  if (!texture || !OfAnotherDevice(texture, device)) return S_OK;
  // A level mapped on the earlier device is given up with it.
  if (mappedLevel != kNotMapped) texture->UnlockRect(mappedLevel);
  // A pointer a caller got from Map is no longer valid after the move, so a later Unmap for that
  // level is refused.
  mappedLevel = kNotMapped;
  mappedBits = nullptr;
  SafeRelease(systemMemoryCopy);  // made again on demand, on the new device
  const DWORD levels = texture->GetLevelCount();
  D3DSURFACE_DESC top = {};
  IDirect3DTexture9* made = nullptr;
  HRESULT hr = texture->GetLevelDesc(0, &top);
  if (SUCCEEDED(hr))
    hr = device->CreateTexture(top.Width, top.Height, levels, top.Usage, top.Format, top.Pool, &made, nullptr);
  // The loop stops at the first failure. The old level is unlocked whether or not the new level
  // could be locked, but not when its own lock failed.
  for (DWORD level = 0; SUCCEEDED(hr) && level < levels; ++level) {
    D3DSURFACE_DESC d = {};
    D3DLOCKED_RECT from = {}, to = {};
    if (FAILED(hr = texture->GetLevelDesc(level, &d)) ||
        FAILED(hr = texture->LockRect(level, &from, nullptr, D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)))
      break;
    if (SUCCEEDED(hr = made->LockRect(level, &to, nullptr, 0))) {
      uint32_t rowBytes, rows;
      LevelRows(d.Format, d.Width, d.Height, rowBytes, rows);
      // A compressed level smaller than a block still holds one row of blocks.
      rows = std::max(rows, 1u);
      // Row width is bounded by both pitches: a 10-texel A8R8G8B8 row is 40 bytes, and with
      // pitches of 64 all 40 are copied.
      rowBytes = std::min({rowBytes, uint32_t(from.Pitch), uint32_t(to.Pitch)});
      for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(static_cast<uint8_t*>(to.pBits) + ptrdiff_t(row) * to.Pitch,
                    static_cast<const uint8_t*>(from.pBits) + ptrdiff_t(row) * from.Pitch, rowBytes);
      hr = made->UnlockRect(level);
    }
    texture->UnlockRect(level);
  }
  if (FAILED(hr)) SafeRelease(made);
  SafeRelease(texture);
  texture = made;
  return hr;
}

KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CD3D9Texture2D, IRenderer::ITexture2D, IID_IRenderer_ITexture2D,
                           GetParent()->GetLogger())

HRESULT CKVRRenderer::CD3D9Texture2D::GetInfo(Texture2DDesc* out) {
  ILogger* const& logger = GetParent()->logger;
  // Reads the live texture rather than the stored description: its level count and level 0 size.
  // The format code is rebuilt from the Direct3D format and pairFlag, so a paired code comes back
  // as itself; code 2 (A8, flag 1), for example, returns 2. Without a texture it reports no
  // device.
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    if (!texture) return GetParent()->NoDevice(__FILE__, __LINE__);
    out->mipLevels = texture->GetLevelCount();
    D3DSURFACE_DESC level = {};
    const HRESULT hr = texture->GetLevelDesc(0, &level);
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to get level desc");
      return hr;
    }
    out->width = level.Width;
    out->height = level.Height;
    out->format = static_cast<uint32_t>(FromD3DTextureFormat(level.Format, pairFlag));
    return S_OK;
  });
}

// Returns the description stored when the texture was made. This needs no device and keeps the
// requested values even where they differ from what was created.
HRESULT CKVRRenderer::CD3D9Texture2D::GetDesc(Texture2DDesc* out) {
  if (!out) return E_POINTER;
  *out = desc;
  return S_OK;
}

// Locks one level and records its level, pitch and pointer for Unmap. Mode 0 locks read-only
// without marking the level dirty; any other mode locks for writing.
HRESULT CKVRRenderer::CD3D9Texture2D::Map(uint32_t level, uint32_t mode, Texture2DLevelData* out) {
  ILogger* const& logger = GetParent()->logger;
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    // One level at a time: a second Map before its Unmap would lose the first one's state.
    if (mappedLevel != kNotMapped) {
      KVR_REPORT(logger, LOG_ERROR, D3DERR_INVALIDCALL, "failure to map 2D texture");
      return D3DERR_INVALIDCALL;
    }
    if (!texture) return GetParent()->NoDevice(__FILE__, __LINE__);
    D3DSURFACE_DESC levelDesc = {};
    HRESULT hr = texture->GetLevelDesc(level, &levelDesc);
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to map 2D texture");
      return hr;
    }
    D3DLOCKED_RECT locked = {};
    hr = texture->LockRect(level, &locked, nullptr, mode == 0 ? D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE : 0);
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to map 2D texture");
      return hr;
    }
    // The clear-row coverage is dropped because the caller may write the texels.
    coverage.Forget();
    mappedLevel = level;
    mappedPitch = locked.Pitch;
    mappedBits = locked.pBits;
    swapAtUnmap = 0;
    // For A8R8G8B8 levels in modes 0 to 2, the caller sees bytes in R, G, B, A order. Modes 0 and
    // 2 swap the whole level now and again at Unmap, so the texture ends in its own order. Mode 1
    // swaps only at Unmap, turning the level's bytes into B, G, R, A then. Modes above 2 and other
    // formats are handed over as stored.
    if (levelDesc.Format == D3DFMT_A8R8G8B8 && mode <= 2) {
      if (mode != 1) SwapRows(levelDesc.Width, levelDesc.Height, static_cast<uint8_t*>(mappedBits), mappedPitch);
      swapAtUnmap = 1;
    }
    out->pixels = mappedBits;
    out->pitch = static_cast<uint32_t>(mappedPitch);
    return S_OK;
  });
}

// Swaps red and blue back if Map asked for it, clears the map state and then unlocks. Because the
// state is cleared before UnlockRect, the level counts as unmapped even when the unlock fails.
HRESULT CKVRRenderer::CD3D9Texture2D::Unmap(uint32_t level) {
  ILogger* const& logger = GetParent()->logger;
  return KVR_GUARD(logger, [&]() -> HRESULT {
    // Only the mapped level can be unmapped, once: no swap through a stale pointer.
    if (level != mappedLevel) {
      KVR_REPORT(logger, LOG_ERROR, D3DERR_INVALIDCALL, "failure to unmap 2D texture");
      return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC levelDesc = {};
    HRESULT hr = texture->GetLevelDesc(level, &levelDesc);
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to unmap 2D texture");
      return hr;
    }
    if (swapAtUnmap) SwapRows(levelDesc.Width, levelDesc.Height, static_cast<uint8_t*>(mappedBits), mappedPitch);
    mappedLevel = kNotMapped;
    mappedBits = nullptr;
    swapAtUnmap = 0;
    coverage.Forget();
    if (FAILED(hr = texture->UnlockRect(level))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to unmap 2D texture");
      return hr;
    }
    return S_OK;
  });
}

// Creates one managed-pool texture per description and fills its levels from levels where given. A
// failing texture does not stop the others, and result holds the last failure. A count of 0
// succeeds even with null arrays.
HRESULT CKVRRenderer::CreateTextures(uint32_t count, const Texture2DDesc* descs, const Texture2DLevelData* levels,
                                     ITexture2D** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    if (count && (!descs || !out)) return E_POINTER;
    HRESULT result = S_OK;
    uint32_t k = 0;
    for (uint32_t i = 0; i < count; ++i) {
      // Each slot starts null, so a texture refused before it is made leaves null. A failure after
      // the object is stored leaves the texture in its slot.
      out[i] = nullptr;
      const Texture2DDesc& d = descs[i];
      uint32_t flag = 0;
      const D3DFORMAT format = ToD3DTextureFormat(static_cast<TextureFormat>(d.format), &flag);
      // A code outside 1 to 12 gets no texture and makes the call return E_FAIL.
      if (format == D3DFMT_UNKNOWN) {
        KVR_REPORT(logger, LOG_ERROR, D3DERR_WRONGTEXTUREFORMAT, "failure to create %lu textures",
                   static_cast<unsigned long>(count));
        result = E_FAIL;
        continue;
      }
      CD3D9Texture2D* object = new CD3D9Texture2D(this);
      object->pairFlag = flag;
      HRESULT hr = D3DXCreateTexture(device, d.width, d.height, d.mipLevels, 0, format, D3DPOOL_MANAGED,
                                     &object->texture);
      if (FAILED(hr)) {
        object->Release();
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to create texture %lu", static_cast<unsigned long>(i));
        result = hr;
        continue;
      }
      out[i] = object;
      const uint32_t levelCount = object->texture->GetLevelCount();
      // A zero side is stored as 1. A requested mip count of 0xFFFFFFFF is stored as the number of
      // levels Direct3D created.
      object->desc = {d.width ? d.width : 1, d.height ? d.height : 1,
                      d.mipLevels == 0xFFFFFFFFu ? levelCount : d.mipLevels, d.format};
      D3DSURFACE_DESC level0 = {};
      if (FAILED(hr = object->texture->GetLevelDesc(0, &level0))) {
        KVR_REPORT(logger, LOG_MINOR, hr, "failure to get desc for texture %lu", static_cast<unsigned long>(i));
        result = hr;
        continue;
      }
      // Level data is copied only when it is given and the created format is the requested one,
      // since LevelRows lays out rows for that format. k runs through levels one entry per created
      // level of each texture that reaches this loop; a texture skipped earlier takes no entries.
      if (!levels || level0.Format != format) continue;
      for (uint32_t j = 0; j < levelCount; ++j, ++k) {
        const Texture2DLevelData& source = levels[k];
        // A level with null pixels keeps its created contents but still uses its entry.
        if (!source.pixels) continue;
        D3DLOCKED_RECT locked = {};
        if (FAILED(hr = object->texture->LockRect(j, &locked, nullptr, 0))) {
          KVR_REPORT(logger, LOG_MINOR, hr, "failure to lock mip level %lu of texture %lu",
                     static_cast<unsigned long>(j), static_cast<unsigned long>(i));
          result = hr;
          // A level that cannot be locked is skipped; the loop's increments still move on to the
          // next entry.
          continue;
        }
        // Each level is copied with its own size, never more than the locked pitch.
        const uint32_t width = std::max(1u, level0.Width >> j), height = std::max(1u, level0.Height >> j);
        // Level sizes halve from level 0 and stop at 1: for a 256x64 texture, level 7 is 2x1 (64
        // >> 7 is 0, raised to 1).
        uint32_t rowBytes = 0, rows = 0;
        LevelRows(format, width, height, rowBytes, rows);
        const uint32_t copyBytes = std::min(rowBytes, static_cast<uint32_t>(locked.Pitch));
        const uint8_t* from = static_cast<const uint8_t*>(source.pixels);
        uint8_t* to = static_cast<uint8_t*>(locked.pBits);
        // Source rows advance by the caller's pitch and destination rows by the locked pitch, so
        // either side may be padded.
        for (uint32_t row = 0; row < rows; ++row, from += source.pitch, to += locked.Pitch) {
          std::memcpy(to, from, copyBytes);
          // Source pixels are given in R, G, B, A order and are turned into Direct3D's B, G, R, A
          // once copied. A 40-byte row swaps 10 pixels.
          if (format == D3DFMT_A8R8G8B8) SwapRedBlue(copyBytes / 4, to);
        }
        if (FAILED(hr = object->texture->UnlockRect(j))) {
          KVR_REPORT(logger, LOG_MINOR, hr, "failure to unlock mip level %lu of texture %lu",
                     static_cast<unsigned long>(j), static_cast<unsigned long>(i));
          result = hr;
        }
      }
    }
    return result;
  });
}

// One texture item of a transfer as a description and level data (pixels owned by `buffer`).
HRESULT CKVRRenderer::ReadTransferTexture(IUnknown* item, Texture2DDesc& desc, Texture2DLevelData& level,
                                          std::vector<uint8_t>& buffer) {
  // Texture items are counted: the reference the query adds is the renderer's to release.
  IFTexture* texture = nullptr;
  // A null item or a failed query is reported as E_FAIL.
  if (!item || FAILED(item->QueryInterface(IID_IFTexture, reinterpret_cast<void**>(&texture))) || !texture) {
    KVR_REPORT(logger, LOG_ERROR, E_FAIL, "item is not a texture");
    return E_FAIL;
  }
  // Releases the queried reference on every return below, the failures included.
  struct ReleaseItem {
    IFTexture* item;
    ~ReleaseItem() { item->Release(); }
  } releaseItem{texture};
  TextureDesc info = {};
  HRESULT hr = texture->GetDesc(&info);
  if (FAILED(hr)) {
    if (logger) logger->Error("GetDesc() for IFTexture failed");
    // On a failed GetDesc the entry becomes 0x0 with one level and an unchanged format, and it
    // carries no pixels.
    desc = {0, 0, 1, desc.format};
    level.pixels = nullptr;
    return hr;
  }
  // Sides must be 1 to 16384. The largest buffer, 16384 x 16384 x 4 bytes, is then 1 GiB and fits
  // even a 32-bit size_t.
  if (info.width <= 0 || info.height <= 0 || info.width > kMaxTransferTextureSide ||
      info.height > kMaxTransferTextureSide) {
    KVR_REPORT(logger, LOG_ERROR, E_FAIL, "invalid texture size in IFTexture");
    return E_FAIL;
  }
  const uint32_t w = static_cast<uint32_t>(info.width), h = static_cast<uint32_t>(info.height);
  const size_t texels = size_t{w} * h;
  // Format 0 stays until a known item format is seen, so an unknown format leaves an entry that
  // CreateTextures refuses.
  desc = {w, h, 1, 0};
  uint8_t* plane = nullptr;
  switch (info.format) {
    case FILE_TEXTURE_RGB:
    case FILE_TEXTURE_RGB_ALPHA: {
      // Code 5 is A8R8G8B8. The zero fill leaves alpha at 0 for items without an alpha plane.
      desc.format = 5;
      buffer.assign(texels * 4, 0);
      if (FAILED(hr = texture->GetData(0, &plane)) || !plane) {
        hr = FAILED(hr) ? hr : E_FAIL;
        KVR_REPORT(logger, LOG_ERROR, hr, "IFTexture::GetData() for color data failed");
        buffer.clear();
        return hr;
      }
      // Plane 0 holds 3 bytes per texel, which are copied in the same order into the first three
      // bytes of each 4-byte texel.
      for (size_t t = 0; t < texels; ++t) std::memcpy(&buffer[t * 4], plane + t * 3, 3);
      if (info.format == FILE_TEXTURE_RGB_ALPHA) {
        if (FAILED(hr = texture->GetData(1, &plane)) || !plane) {
          hr = FAILED(hr) ? hr : E_FAIL;
          KVR_REPORT(logger, LOG_ERROR, hr, "IFTexture::GetData() for alpha data failed");
          buffer.clear();
          return hr;
        }
        // Plane 1 holds one alpha byte per texel, written to the fourth byte.
        for (size_t t = 0; t < texels; ++t) buffer[t * 4 + 3] = plane[t];
      }
      // Rows are packed: the pitch is 4 x w, for example 400 bytes for a 100-texel row.
      level = {buffer.data(), 4 * w};
      return S_OK;
    }
    case FILE_TEXTURE_ALPHA:
      // Code 1 is A8 without the pair flag. The single plane is copied so the pixels outlive the
      // item's release.
      desc.format = 1;
      if (FAILED(hr = texture->GetData(0, &plane)) || !plane) {
        hr = FAILED(hr) ? hr : E_FAIL;
        KVR_REPORT(logger, LOG_ERROR, hr, "IFTexture::GetData() for alpha data failed");
        return hr;
      }
      buffer.assign(plane, plane + texels);
      level = {buffer.data(), w};
      return S_OK;
    default:
      KVR_REPORT(logger, LOG_ERROR, hr, "Unknown texture format in IFTexture");
      return E_FAIL;
  }
}

// Reads the selected texture items into descriptions, level data and buffers, then creates all n
// textures in one CreateTextures call; the buffers stay alive until it returns. With nothing to
// create it returns S_OK without touching out. An entry whose read failed before a format was set
// gets a null slot. One that failed afterwards, in GetData, still gets an empty texture of the
// item's size.
HRESULT CKVRRenderer::CreateTexturesFromTransfer(IFileTransfer* transfer, const ItemIndexList* list,
                                                 ITexture2D** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!transfer) return E_POINTER;
    int32_t itemCount = 0, n = 0;
    FileTransferItem* items = nullptr;
    HRESULT hr = SelectTransferItems(transfer, list, RESOURCE_KIND_TEXTURE, &itemCount, &n, &items);
    if (FAILED(hr)) return hr;
    if (n <= 0) return S_OK;
    if (!out || (list && !list->indices)) return E_POINTER;
    std::vector<Texture2DDesc> descs(n, Texture2DDesc{0, 0, 0, 0});
    std::vector<Texture2DLevelData> levels(n, Texture2DLevelData{nullptr, 0});
    std::vector<std::vector<uint8_t>> buffers(n);
    HRESULT result = S_OK;
    auto read = [&](int32_t entry, int32_t item) {
      const HRESULT r = ReadTransferTexture(items[item].object, descs[entry], levels[entry], buffers[entry]);
      if (FAILED(r)) result = r;
    };
    if (list) {
      for (int32_t i = 0; i < n; ++i) {
        // An index past the transfer's items leaves the entry without a format (no texture).
        if (!items || list->indices[i] >= static_cast<uint32_t>(std::max(itemCount, 0))) {
          KVR_REPORT(logger, LOG_ERROR, E_INVALIDARG, "texture item index %u out of range", list->indices[i]);
          result = E_INVALIDARG;
          continue;
        }
        read(i, static_cast<int32_t>(list->indices[i]));
      }
    } else {
      // Without a list the items are taken in order, skipping other kinds, until n are found. If
      // fewer exist, the remaining entries have no format and get null slots.
      int32_t entry = 0;
      for (int32_t item = 0; items && item < itemCount && entry < n; ++item)
        if (items[item].kind == RESOURCE_KIND_TEXTURE) read(entry++, item);
    }
    hr = CreateTextures(static_cast<uint32_t>(n), descs.data(), levels.data(), out);
    // A CreateTextures failure, such as E_FAIL for an entry without a format, takes precedence
    // over the read failures held in result.
    return FAILED(hr) ? hr : result;
  });
}

// Reads each source stream whole into memory and lets D3DX decode it into a managed texture. The
// object is stored in out before reading, then released and nulled on any failure. The other
// sources are still tried, and result keeps the last failure.
HRESULT CKVRRenderer::CreateTexturesFromFileData(uint32_t count, const ImageFileSource* sources, ITexture2D** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    if (count && (!sources || !out)) return E_POINTER;
    HRESULT result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
      CD3D9Texture2D* object = new CD3D9Texture2D(this);
      out[i] = object;
      std::vector<uint8_t> data;
      // A null desc asks for everything from the file.
      const Texture2DDesc wanted = sources[i].desc ? *sources[i].desc : Texture2DDesc{0, 0, 0, 0};
      IFile* stream = sources[i].stream;
      uint32_t size = 0;
      D3DXIMAGE_INFO info = {};
      HRESULT hr = stream ? stream->IsOpen() : E_POINTER;
      if (hr == S_FALSE) hr = E_FAIL;  // a closed stream has nothing to read
      if (SUCCEEDED(hr)) hr = stream->GetSize(&size);
      // Sizes above 256 MiB are refused before any allocation.
      if (SUCCEEDED(hr) && size > kMaxImageFileBytes) hr = E_OUTOFMEMORY;
      if (SUCCEEDED(hr)) {
        data.resize(size);
        hr = stream->Read(data.data(), size);
      }
      if (SUCCEEDED(hr)) {
        // Zero sides keep the file's size without rounding to a power of two. A mip count of 0
        // takes the file's levels, 0xFFFFFFFF a full chain, and anything else exactly that many.
        const UINT width = wanted.width ? wanted.width : D3DX_DEFAULT_NONPOW2;
        const UINT height = wanted.height ? wanted.height : D3DX_DEFAULT_NONPOW2;
        const UINT mips = wanted.mipLevels == 0 ? D3DX_FROM_FILE
                                                : (wanted.mipLevels == 0xFFFFFFFFu ? D3DX_DEFAULT : wanted.mipLevels);
        uint32_t flag = 0;
        // Format code 0 is outside the table and gives D3DFMT_UNKNOWN, which D3DX reads as the
        // file's own format; the pair flag then stays 0.
        const D3DFORMAT format = ToD3DTextureFormat(static_cast<TextureFormat>(wanted.format), &flag);
        object->pairFlag = flag;
        hr = D3DXCreateTextureFromFileInMemoryEx(device, data.data(), size, width, height, mips, 0, format,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr,
                                                 &object->texture);
      }
      if (FAILED(hr)) {
        object->Release();
        out[i] = nullptr;
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to create texture %u (%p)", i,
                   data.empty() ? nullptr : static_cast<void*>(data.data()));
        result = hr;
        continue;
      }
      // The stored values are the requested ones or, where 0 was asked, the file's values as D3DX
      // reports them in info. The format code comes from the file's format, and is 0 when that
      // format has no code.
      object->desc = {wanted.width ? wanted.width : info.Width, wanted.height ? wanted.height : info.Height,
                      wanted.mipLevels == 0 ? info.MipLevels
                                            : (wanted.mipLevels == 0xFFFFFFFFu ? object->texture->GetLevelCount()
                                                                                : wanted.mipLevels),
                      static_cast<uint32_t>(FromD3DTextureFormat(info.Format, object->pairFlag))};
    }
    return result;
  });
}
