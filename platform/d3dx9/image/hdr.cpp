// Radiance RGBE reader: the "#?RADIANCE" or "#?RGBE" header with FORMAT=32-bit_rle_rgbe, the
// "-Y height +X width" resolution line, then one scanline per row, flat (four bytes a pixel) or
// run-length encoded channel by channel (the "2 2 width" form). Every run is checked against the
// scanline and the bytes left, and a file too short for its rows is refused before allocating.
#include "image/image.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kvr::dx {
namespace {

constexpr size_t kMaxHeaderLine = 1024;
constexpr uint64_t kMaxRun = 127;  // a run packet repeats at most 127 values

class HdrReader {
 public:
  HdrReader(const uint8_t* d, size_t n) : d_(d), n_(n) {}

  // One header line without its LF; false at the end of the data or for an overlong line.
  bool Line(std::string* line) {
    line->clear();
    while (pos_ < n_ && d_[pos_] != '\n') {
      if (line->size() == kMaxHeaderLine) return false;
      *line += static_cast<char>(d_[pos_++]);
    }
    if (pos_ >= n_) return false;
    ++pos_;
    return true;
  }
  size_t Left() const { return n_ - pos_; }
  const uint8_t* Take(size_t count) {
    const uint8_t* p = d_ + pos_;
    pos_ += count;
    return p;
  }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t pos_ = 0;
};

// "-Y 4 +X 16": rows top first, pixels left to right (the only layout in use); what follows the
// width (a CR, say) is ignored.
bool ParseResolution(const std::string& line, uint64_t* w, uint64_t* h) {
  auto number = [&](size_t* at, uint64_t* v) {
    size_t b = *at;
    while (*at < line.size() && *at - b < 9 && line[*at] >= '0' && line[*at] <= '9') ++*at;
    if (*at == b || (*at < line.size() && line[*at] >= '0' && line[*at] <= '9')) return false;
    *v = std::stoull(line.substr(b, *at - b));
    return true;
  };
  size_t at = 3;
  if (line.compare(0, 3, "-Y ") != 0 || !number(&at, h)) return false;
  while (at < line.size() && line[at] == ' ') ++at;
  if (line.compare(at, 3, "+X ") != 0) return false;
  at += 3;
  return number(&at, w);
}

// Bytes of the shortest scanline a file of this width can hold.
uint64_t MinScanlineBytes(uint64_t width) {
  bool encodable = width >= 8 && width < 32768;
  return encodable ? 4 + 4 * 2 * ((width + kMaxRun - 1) / kMaxRun) : 4 * width;
}

// One run-length encoded scanline into `rgbe` (width x 4 bytes); false for damaged runs.
bool ReadEncodedScanline(HdrReader& in, uint64_t width, uint8_t* rgbe) {
  for (int channel = 0; channel < 4; ++channel) {
    for (uint64_t x = 0; x < width;) {
      if (in.Left() < 1) return false;
      uint64_t count = *in.Take(1);
      bool run = count > 128;
      if (run) count -= 128;
      // A zero-length packet never advances: stb_image 2.27 loops on it forever.
      if (count == 0 || count > width - x || in.Left() < (run ? 1 : count)) return false;
      const uint8_t* values = in.Take(run ? 1 : count);
      for (uint64_t k = 0; k < count; ++k, ++x) rgbe[x * 4 + channel] = values[run ? 0 : k];
    }
  }
  return true;
}

}  // namespace

HRESULT DecodeHdr(const uint8_t* data, size_t bytes, UINT maxDimension, Image* out) {
  HdrReader in(data, bytes);
  std::string line;
  if (!in.Line(&line) || (line != "#?RADIANCE" && line != "#?RGBE")) return D3DXERR_INVALIDDATA;
  bool rgbe = false;
  for (;;) {
    if (!in.Line(&line)) return D3DXERR_INVALIDDATA;
    if (line.empty()) break;
    if (line == "FORMAT=32-bit_rle_rgbe") rgbe = true;
  }
  uint64_t w = 0, h = 0;
  if (!rgbe || !in.Line(&line) || !ParseResolution(line, &w, &h) || !DimensionsOk(w, h, maxDimension))
    return D3DXERR_INVALIDDATA;
  if (in.Left() / MinScanlineBytes(w) < h) return D3DXERR_INVALIDDATA;

  std::vector<uint8_t> pixels(w * h * 16);
  std::vector<uint8_t> scanline(w * 4);
  const bool encodable = w >= 8 && w < 32768;
  for (uint64_t y = 0; y < h; ++y) {
    if (in.Left() < 4) return D3DXERR_INVALIDDATA;
    const uint8_t* head = in.Take(0);
    const uint8_t* rgbeRow = nullptr;
    if (encodable && head[0] == 2 && head[1] == 2 && !(head[2] & 0x80)) {
      in.Take(4);
      if ((uint64_t(head[2]) << 8 | head[3]) != w || !ReadEncodedScanline(in, w, scanline.data()))
        return D3DXERR_INVALIDDATA;
      rgbeRow = scanline.data();
    } else {
      if (in.Left() / 4 < w) return D3DXERR_INVALIDDATA;
      rgbeRow = in.Take(w * 4);
    }
    for (uint64_t x = 0; x < w; ++x) {
      const uint8_t* p = rgbeRow + x * 4;
      float scale = p[3] ? std::ldexp(1.0f, p[3] - (128 + 8)) : 0.0f;
      float rgba[4] = {p[0] * scale, p[1] * scale, p[2] * scale, 1.0f};
      std::memcpy(pixels.data() + (y * w + x) * 16, rgba, sizeof rgba);
    }
  }
  out->fileFormat = D3DXIFF_HDR;
  out->format = D3DFMT_A32B32G32R32F;
  out->width = static_cast<UINT>(w);
  out->height = static_cast<UINT>(h);
  SetOnlyLevel(out, std::move(pixels));
  return S_OK;
}

}  // namespace kvr::dx
