// Portable float map (PF colour, Pf grey; bottom row first; the scale's sign gives the byte
// order) and portable pixmap (P6 binary, P3 text) readers.
#include "image/image.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kvr::dx {
namespace {

// Splits a netpbm header into tokens over the whole buffer, keeping one cursor that both readers
// share with the pixel data that follows, so Pos() after the last header token is where samples
// start.
class HeaderReader {
 public:
  HeaderReader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  // Next whitespace-separated token, skipping '#' comments; empty at the end.
  std::string Token() {
    // Whitespace and '#' comments may alternate any number of times before a token, so the loop
    // repeats until neither is found.
    for (;;) {
      while (pos_ < n_ && std::isspace(d_[pos_])) ++pos_;
      if (pos_ < n_ && d_[pos_] == '#') {
        while (pos_ < n_ && d_[pos_] != '\n') ++pos_;
        continue;
      }
      break;
    }
    std::string t;
    while (pos_ < n_ && !std::isspace(d_[pos_]) && t.size() < 32) t += static_cast<char>(d_[pos_++]);
    return t;
  }
  // Reads the next token as a decimal number; false for an empty token, any non-digit (a sign
  // included) or more than 9 digits.
  bool Unsigned(uint64_t* v) {
    std::string t = Token();
    // Nine digits at most keeps the value below 10^9, so std::stoull cannot throw and later
    // products of two such sides stay far from overflow once DimensionsOk has capped them.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    *v = std::stoull(t);
    return true;
  }
  // Exactly one whitespace byte ends the header of binary data.
  bool EndHeader() {
    // Consumes the single byte after the last header token; the binary samples start right after
    // it, even if that byte is whitespace too.
    if (pos_ >= n_ || !std::isspace(d_[pos_])) return false;
    ++pos_;
    return true;
  }
  size_t Pos() const { return pos_; }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t pos_ = 0;
};

}  // namespace

// PF gives three floats a pixel and Pf one; a negative scale means little-endian floats, and only
// the scale's sign is used.
HRESULT DecodePfm(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out) {
  HeaderReader r(data, bytes);
  std::string magic = r.Token();
  bool colour = magic == "PF";
  if (!colour && magic != "Pf") return D3DXERR_INVALIDDATA;
  uint64_t w, h;
  if (!r.Unsigned(&w) || !r.Unsigned(&h) || !DimensionsOk(w, h, maxDimension)) return D3DXERR_INVALIDDATA;
  std::string scaleText = r.Token();
  char* end = nullptr;
  double scale = std::strtod(scaleText.c_str(), &end);
  // The scale must be a whole token that strtod reads to its end, finite and not zero, since its
  // sign is what picks the byte order.
  if (scaleText.empty() || *end || scale == 0 || !std::isfinite(scale) || !r.EndHeader()) return D3DXERR_INVALIDDATA;
  bool little = scale < 0;
  size_t channels = colour ? 3 : 1;
  // With DimensionsOk passed, w*h*channels*4 fits in size_t; for example 4x2 PF needs 4*2*3*4 = 96
  // bytes after the header.
  size_t need = w * h * channels * 4;
  // Pos never passes the end of the data, so bytes - Pos cannot wrap.
  if (need > bytes - r.Pos()) return D3DXERR_INVALIDDATA;
  const uint8_t* src = data + r.Pos();
  size_t outChannels = colour ? 4 : 1;
  std::vector<uint8_t> pixels(w * h * outChannels * 4);
  for (uint64_t y = 0; y < h; ++y) {
    // Output row y reads file row h-1-y: with h = 3, output row 0 comes from the third stored row.
    const uint8_t* row = src + (h - 1 - y) * w * channels * 4;  // the file stores the bottom row first
    for (uint64_t x = 0; x < w; ++x) {
      // Grey fills only v[0] and copies one float; colour copies all four, so alpha is always 1.
      float v[4] = {0, 0, 0, 1};
      for (size_t c = 0; c < channels; ++c) {
        const uint8_t* p = row + (x * channels + c) * 4;
        // Each float is built from its four bytes in the chosen order and moved in with memcpy,
        // whatever the host's byte order.
        uint32_t bits = little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24))
                               : (p[3] | (p[2] << 8) | (p[1] << 16) | (uint32_t(p[0]) << 24));
        std::memcpy(&v[c], &bits, 4);
      }
      std::memcpy(pixels.data() + (y * w + x) * outChannels * 4, v, outChannels * 4);
    }
  }
  out->fileFormat = D3DXIFF_PFM;
  out->format = colour ? D3DFMT_A32B32G32R32F : D3DFMT_R32F;
  out->width = static_cast<UINT>(w);
  out->height = static_cast<UINT>(h);
  SetOnlyLevel(out, std::move(pixels));
  return S_OK;
}

HRESULT DecodePpm(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out) {
  HeaderReader r(data, bytes);
  std::string magic = r.Token();
  bool text = magic == "P3";
  if (!text && magic != "P6") return D3DXERR_INVALIDDATA;
  uint64_t w, h, maxval;
  // Width and height are checked before maxval is read, and maxval must be 1 to 65535.
  if (!r.Unsigned(&w) || !r.Unsigned(&h) || !DimensionsOk(w, h, maxDimension) || !r.Unsigned(&maxval) || maxval == 0 ||
      maxval > 65535)
    return D3DXERR_INVALIDDATA;
  size_t count = w * h * 3;
  std::vector<uint32_t> samples;
  if (text) {
    // Three numbers a pixel need at least two bytes each: reject files that cannot hold them.
    if (count > bytes) return D3DXERR_INVALIDDATA;
    samples.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      uint64_t v;
      if (!r.Unsigned(&v) || v > maxval) return D3DXERR_INVALIDDATA;
      samples.push_back(static_cast<uint32_t>(v));
    }
  } else {
    if (!r.EndHeader()) return D3DXERR_INVALIDDATA;
    // Samples are one byte each up to maxval 255 and two bytes, most significant first, above it.
    size_t width = maxval > 255 ? 2 : 1;
    if (count * width > bytes - r.Pos()) return D3DXERR_INVALIDDATA;
    const uint8_t* p = data + r.Pos();
    samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
      samples[i] = width == 2 ? (p[2 * i] << 8) | p[2 * i + 1] : p[i];
      // A sample above maxval would scale past 255, so it is refused.
      if (samples[i] > maxval) return D3DXERR_INVALIDDATA;
    }
  }
  std::vector<uint8_t> pixels(w * h * 4);
  for (size_t i = 0; i < w * h; ++i) {
    // Rescales to 0..255 with rounding: with maxval 65535, 32768 gives (8355840 + 32767) / 65535 =
    // 128.
    auto scale = [&](uint32_t v) { return static_cast<uint8_t>((v * 255 + maxval / 2) / maxval); };
    // The file's R, G, B order is written as B, G, R, 0xFF, the byte order of X8R8G8B8.
    pixels[4 * i] = scale(samples[3 * i + 2]);
    pixels[4 * i + 1] = scale(samples[3 * i + 1]);
    pixels[4 * i + 2] = scale(samples[3 * i]);
    pixels[4 * i + 3] = 0xFF;
  }
  out->fileFormat = D3DXIFF_PPM;
  out->format = D3DFMT_X8R8G8B8;
  out->width = static_cast<UINT>(w);
  out->height = static_cast<UINT>(h);
  SetOnlyLevel(out, std::move(pixels));
  return S_OK;
}

}  // namespace kvr::dx
