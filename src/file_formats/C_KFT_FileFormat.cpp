/*
 * Reads a whole kft font file into memory and checks its version byte, its bitmap size and every
 * glyph rectangle against the bitmap. It then builds a bitmap font plus a texture holding the
 * coverage bitmap. The texture layout depends on whether the core's renderer plugin supports
 * format kAlpha8Format; without that support, the bitmap goes into the alpha plane of a white RGB
 * texture. Both items pass to a new FileTransfer, which then owns them. An allocation failure
 * along the way ends as E_OUTOFMEMORY, and the ItemPtr holders free what was built.
 */
#include "C_KFT_FileFormat.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <ICoreRenderer.h>

#include "CFBitmapFont.h"
#include "CFTexture.h"
#include "FileTransfer.h"
#include "plugin_state.h"
#include "reader_support.h"

namespace {

constexpr int32_t kGlyphCount = 224;  // character codes 32 to 255
constexpr TextureFormat kAlpha8Format = 1;
constexpr size_t kGlyphTableOffset = 12;
// 12 bytes plus 224 glyphs of four 32-bit fields gives 3596 bytes before the bitmap.
constexpr size_t kHeaderSize = kGlyphTableOffset + kGlyphCount * sizeof(FontGlyph);  // 3596
// A bitmap of 64 Mpixels (8192 x 8192) holds the glyphs of any font many times over.
constexpr SizeLimit kLimit = {kHeaderSize + (size_t{64} << 20), "KFT Font Loader"};

// Little-endian whatever the host byte order: bytes 01 00 00 00 read as 1.
int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

C_KFT_FileFormat::~C_KFT_FileFormat() { ForgetHandler(PluginState().kft, this); }

// A missing renderer counts as one without 8-bit alpha textures.
bool C_KFT_FileFormat::RendererHasAlphaTextures() const {
  if (core_ == nullptr) return false;
  void* plugin = nullptr;
  // GetPlugin hands back a counted reference, which is released below once the answer is known.
  if (FAILED(core_->GetPlugin(&plugin, PLUGIN_KIND_RENDERER, 0)) || plugin == nullptr) return false;
  ICoreRenderer* renderer = static_cast<ICoreRenderer*>(plugin);
  const bool supported = renderer->IsTextureFormatSupported(0, kAlpha8Format) == S_OK;
  renderer->Release();
  return supported;
}

HRESULT C_KFT_FileFormat::Load(IFile* file, IFileTransfer** out) {
  if (file == nullptr || out == nullptr) return E_POINTER;
  try {
    std::vector<char> bytes;
    // The limit caps what ReadWholeFile will take, and a file too short for the glyph table is
    // refused here.
    if (!ReadWholeFile(file, kLimit, logger_, &bytes) || bytes.size() < kHeaderSize) return E_FAIL;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (data[0] != 1) {
      LogError(logger_, "KFT Font Loader: Incorrect font version!");
      return E_FAIL;
    }
    const int32_t width = ReadInt32(data + 4), height = ReadInt32(data + 8);
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide) return E_FAIL;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Bytes past the width x height bitmap are ignored. The subtraction cannot wrap because the
    // size is already at least kHeaderSize.
    if (pixels > bytes.size() - kHeaderSize) return E_FAIL;
    const uint8_t* bitmap = data + kHeaderSize;

    FontDesc desc = {};
    char name[256] = "";
    file->GetName(name);
    // The name GetName wrote is cut to fit desc.name.
    name[sizeof(desc.name) - 1] = '\0';
    std::memcpy(desc.name, name, sizeof(desc.name));
    desc.textureItem = 1;
    desc.glyphCount = kGlyphCount;
    std::vector<FontGlyph> glyphs(kGlyphCount);
    for (int32_t g = 0; g < kGlyphCount; ++g) {
      const uint8_t* p = data + kGlyphTableOffset + g * sizeof(FontGlyph);
      const FontGlyph glyph = {ReadInt32(p), ReadInt32(p + 4), ReadInt32(p + 8), ReadInt32(p + 12)};
      // Text is drawn from these rectangles of the bitmap: one that leaves it is a damaged file.
      if (glyph.x < 0 || glyph.y < 0 || glyph.width < 0 || glyph.height < 0 ||
          int64_t{glyph.x} + glyph.width > width || int64_t{glyph.y} + glyph.height > height) {
        char text[96];
        std::snprintf(text, sizeof text, "KFT Font Loader: Glyph of character %d lies outside the bitmap!", g + 32);
        LogError(logger_, text);
        return E_FAIL;
      }
      glyphs[g] = glyph;
    }
    ItemPtr<CFBitmapFont> font(new CFBitmapFont(desc, glyphs.data()));

    const bool alphaTextures = RendererHasAlphaTextures();
    const TextureDesc textureDesc = {width, height, alphaTextures ? FILE_TEXTURE_ALPHA : FILE_TEXTURE_RGB_ALPHA};
    ItemPtr<CFTexture> texture(new CFTexture(textureDesc));
    uint8_t* plane = nullptr;
    // GetData fails only when the texture could not allocate its plane.
    if (FAILED(texture->GetData(0, &plane))) return E_OUTOFMEMORY;
    if (alphaTextures) {
      std::memcpy(plane, bitmap, pixels);
    } else {
      // Every colour byte is 255, so the glyphs are white and shaped only by the alpha plane.
      // SetData fills that plane with pixels bytes from the bitmap.
      std::memset(plane, 255, pixels * 3);
      texture->SetData(1, bitmap);
    }

    ItemPtr<FileTransfer> transfer(new FileTransfer());
    transfer->SetName("kft");
    // release hands each reference to the transfer. If AddItem throws, it releases the item itself
    // and the bad_alloc reaches the catch below.
    transfer->AddItem("", RESOURCE_KIND_BITMAP_FONT, font.release());
    transfer->AddItem("", RESOURCE_KIND_TEXTURE, texture.release());
    *out = transfer.release();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
