// Image detection by signature and the readers built on libraries: libpng (simplified API),
// libjpeg(-turbo) with a longjmp error handler, stb_image for BMP and TGA. Compressed files get a
// lower bound on the bytes their size needs, so a bare header cannot make a huge allocation.
#include "image/image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

namespace kvr::dx {

constexpr uint64_t kMaxDeflateRatio = 1032;

bool DimensionsOk(uint64_t width, uint64_t height, UINT maxDimension) {
  const uint64_t limit = std::min(maxDimension, kMaxImageDimension);
  return width > 0 && height > 0 && width <= limit && height <= limit;
}

UINT BytesPerTexel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_R32F:
      return 4;
    case D3DFMT_A32B32G32R32F:
      return 16;
    case D3DFMT_V8U8:
      return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
      return 1;
    default:
      return 0;
  }
}

bool IsBlockFormat(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

size_t LevelBytes(D3DFORMAT format, UINT width, UINT height) {
  if (IsBlockFormat(format)) {
    size_t blocks = size_t((width + 3) / 4) * ((height + 3) / 4);
    return blocks * (format == D3DFMT_DXT1 ? 8 : 16);
  }
  return size_t(width) * height * BytesPerTexel(format);
}

HRESULT DecodePng(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, bytes)) return D3DXERR_INVALIDDATA;
  // Rows of at least one bit a pixel, each with its filter byte, deflated at most 1032:1.
  const uint64_t leastRaw = uint64_t(image.height) * (1 + (uint64_t(image.width) + 7) / 8);
  if (!DimensionsOk(image.width, image.height, maxDimension) || bytes < leastRaw / kMaxDeflateRatio) {
    png_image_free(&image);
    return D3DXERR_INVALIDDATA;
  }
  // RGBA, or any PNG with transparency, keeps its alpha; the rest is opaque.
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return E_OUTOFMEMORY;
  }
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return D3DXERR_INVALIDDATA;
  }
  out->fileFormat = D3DXIFF_PNG;
  out->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  out->width = image.width;
  out->height = image.height;
  SetOnlyLevel(out, std::move(pixels));
  png_image_free(&image);
  return S_OK;
}

namespace {

struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegSilence(j_common_ptr) {}

// Everything that lives across the setjmp is a plain pointer owned outside the jump scope.
HRESULT JpegDecode(const uint8_t* data, size_t bytes, UINT maxDimension, std::vector<uint8_t>* pixels, UINT* w,
                   UINT* h) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegFail;
  error.base.output_message = JpegSilence;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return D3DXERR_INVALIDDATA;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      !DimensionsOk(info.image_width, info.image_height, maxDimension)) {
    jpeg_destroy_decompress(&info);
    return D3DXERR_INVALIDDATA;
  }
  // Huffman coding spends at least one bit on every block's DC value, so at least one per MCU.
  const uint64_t mcuWidth = 8 * uint64_t(info.max_h_samp_factor), mcuHeight = 8 * uint64_t(info.max_v_samp_factor);
  const uint64_t mcus = ((info.image_width + mcuWidth - 1) / mcuWidth) * ((info.image_height + mcuHeight - 1) / mcuHeight);
  if (!info.arith_code && uint64_t(bytes) * 8 < mcus) {
    jpeg_destroy_decompress(&info);
    return D3DXERR_INVALIDDATA;
  }
  info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&info);
  *w = info.output_width;
  *h = info.output_height;
  size_t pitch = size_t(*w) * 4;
  pixels->resize(pitch * *h);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels->data() + pitch * info.output_scanline;
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
  }
  // Truncated or corrupt data only raises warnings in libjpeg (it pads with grey): refuse it.
  bool damaged = info.output_scanline < info.output_height || error.base.num_warnings > 0;
  jpeg_finish_decompress(&info);
  damaged = damaged || error.base.num_warnings > 0;
  jpeg_destroy_decompress(&info);
  return damaged ? D3DXERR_INVALIDDATA : S_OK;
}

}  // namespace

HRESULT DecodeJpeg(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out) {
  std::vector<uint8_t> pixels;
  UINT w = 0, h = 0;
  HRESULT hr = JpegDecode(data, bytes, maxDimension, &pixels, &w, &h);
  if (FAILED(hr)) return hr;
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
  out->fileFormat = D3DXIFF_JPG;
  out->format = D3DFMT_X8R8G8B8;
  out->width = w;
  out->height = h;
  SetOnlyLevel(out, std::move(pixels));
  return S_OK;
}

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// stb_image reads zeros past the end of its input; BMP and TGA files whose pixel data is cut
// short are refused here instead (RLE TGA: a packet holds at most 128 pixels).
bool WholeFile(const uint8_t* d, size_t n, D3DXIMAGE_FILEFORMAT format) {
  if (format == D3DXIFF_BMP) {
    if (n < 30) return false;
    uint32_t offset = Le32(d + 10), headerSize = Le32(d + 14);
    if (headerSize < 40 || n < 34) return headerSize == 12;  // OS/2 headers: left to stb
    int64_t w = static_cast<int32_t>(Le32(d + 18)), h = static_cast<int32_t>(Le32(d + 22));
    uint32_t bits = d[28] | (d[29] << 8), compression = Le32(d + 30);
    if (compression != 0 && compression != 3) return true;  // RLE: sizes vary
    uint64_t pitch = ((static_cast<uint64_t>(w < 0 ? -w : w) * bits + 31) / 32) * 4;
    return offset <= n && pitch * static_cast<uint64_t>(h < 0 ? -h : h) <= n - offset;
  }
  if (format == D3DXIFF_TGA) {
    bool rle = d[2] >= 9;
    uint64_t colorMap = d[1] ? uint64_t(d[5] | (d[6] << 8)) * ((d[7] + 7) / 8) : 0;
    uint64_t pixels = uint64_t(d[12] | (d[13] << 8)) * (d[14] | (d[15] << 8)), pixelBytes = (d[16] + 7) / 8;
    uint64_t data = rle ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    return 18 + d[0] + colorMap + data <= n;
  }
  return true;
}

}  // namespace

HRESULT DecodeWithStb(const uint8_t* data, size_t bytes, D3DXIMAGE_FILEFORMAT format, UINT maxDimension, Image* out) {
  if (bytes > 0x7FFFFFFF || !WholeFile(data, bytes, format)) return D3DXERR_INVALIDDATA;
  int w = 0, h = 0, comp = 0, len = static_cast<int>(bytes);
  if (!stbi_info_from_memory(data, len, &w, &h, &comp) || !DimensionsOk(w, h, maxDimension))
    return D3DXERR_INVALIDDATA;
  out->fileFormat = format;
  out->width = static_cast<UINT>(w);
  out->height = static_cast<UINT>(h);
  stbi_uc* p = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!p) return D3DXERR_INVALIDDATA;
  std::vector<uint8_t> pixels(size_t(w) * h * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {  // RGBA -> B,G,R,A
    pixels[i] = p[i + 2];
    pixels[i + 1] = p[i + 1];
    pixels[i + 2] = p[i];
    pixels[i + 3] = comp == 4 ? p[i + 3] : 0xFF;
  }
  stbi_image_free(p);
  out->format = comp == 4 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  SetOnlyLevel(out, std::move(pixels));
  return S_OK;
}

namespace {

bool StartsWith(const uint8_t* data, size_t bytes, const char* sig) {
  size_t n = std::strlen(sig);
  return bytes >= n && std::memcmp(data, sig, n) == 0;
}

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// TGA has no signature: accept only a plausible header.
bool LooksLikeTga(const uint8_t* d, size_t n) {
  if (n < 18) return false;
  uint8_t colorMapType = d[1], type = d[2], depth = d[16];
  bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  UINT w = d[12] | (d[13] << 8), h = d[14] | (d[15] << 8);
  return colorMapType <= 1 && typeOk && depthOk && w > 0 && h > 0;
}

}  // namespace

HRESULT DecodeImage(const uint8_t* data, size_t bytes, Image* out, UINT maxDimension) {
  if (!data || bytes < 4) return D3DXERR_INVALIDDATA;
  *out = Image{};
  const UINT max = maxDimension;
  try {
    if (StartsWith(data, bytes, "\x89PNG\r\n\x1a\n")) return DecodePng(data, bytes, max, out);
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJpeg(data, bytes, max, out);
    if (StartsWith(data, bytes, "DDS ")) return DecodeDds(data, bytes, max, out);
    if (StartsWith(data, bytes, "BM")) return DecodeWithStb(data, bytes, D3DXIFF_BMP, max, out);
    if (StartsWith(data, bytes, "#?RADIANCE") || StartsWith(data, bytes, "#?RGBE")) return DecodeHdr(data, bytes, max, out);
    if ((StartsWith(data, bytes, "PF") || StartsWith(data, bytes, "Pf")) && IsSpace(data[2]))
      return DecodePfm(data, bytes, max, out);
    if ((StartsWith(data, bytes, "P6") || StartsWith(data, bytes, "P3")) && IsSpace(data[2]))
      return DecodePpm(data, bytes, max, out);
    if (LooksLikeTga(data, bytes)) return DecodeWithStb(data, bytes, D3DXIFF_TGA, max, out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3DXERR_INVALIDDATA;
}

}  // namespace kvr::dx
