// Format detection and dispatch: see bitmap_io.h.
#include "bitmap_io.h"

#include <cstring>

namespace GlowParticles {
namespace CBitmapIO {

namespace {
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
} // namespace

Format Detect(const uint8_t* data, size_t size) {
    // Fewer than 8 bytes matches no format, and this floor keeps the two 32-bit reads below within
    // the input.
    if (size < 8) return kNone;
    uint32_t signature = Le32(data);
    if (signature == 0x20534444) return kDDS; // "DDS "
    if (signature == 0x474E5089) return kPNG;
    if (signature == 0x53504238) return kPSD; // "8BPS"
    if (signature == 0xE0FFD8FF) return kJPEG; // JFIF: FF D8 FF E0
    if (Le32(data + 4) == 0x2020506A) return kJPEG2000;
    // TGA has no magic value, so it is tried last by a plausibility test on the width, height and
    // pixel depth at bytes 12 to 16; any other input that passes it also goes to the TGA decoder.
    if (size >= 18) {
        uint8_t depth = data[16];
        uint16_t width = static_cast<uint16_t>(data[12] | data[13] << 8);
        uint16_t height = static_cast<uint16_t>(data[14] | data[15] << 8);
        if ((depth == 8 || depth == 16 || depth == 24 || depth == 32) && width > 0 && height > 0) return kTGA;
    }
    return kNone;
}

void CImage::Clear() {
    width = height = 0;
    pixels.clear();
    pixels.shrink_to_fit();
}

bool CImage::Allocate(uint32_t w, uint32_t h) {
    Clear();
    // Clearing first means a refused size leaves an empty image; the cap bounds the pixel block at
    // 4096 * 4096 * 4 bytes, 64 MiB.
    if (w == 0 || h == 0 || w > kMaxDimension || h > kMaxDimension) return false;
    pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    width = w;
    height = h;
    return true;
}

bool CImage::Decode(CFile* file, int defaultAlpha, bool alphaOnly, int channel) {
    int here = file->Tell();
    int size = file->GetSize();
    // Only the bytes from the current position to the end are read; a size at or below the
    // position gives an empty buffer, which Detect rejects.
    std::vector<uint8_t> bytes(size > here ? static_cast<size_t>(size - here) : 0);
    file->Seek(here, 0);
    int got = bytes.empty() ? 0 : file->Read(bytes.data(), static_cast<int>(bytes.size()));
    // A short read keeps what arrived; a negative result leaves nothing.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return Decode(bytes.data(), bytes.size(), defaultAlpha, alphaOnly, channel);
}

bool CImage::Decode(const uint8_t* data, size_t size, int defaultAlpha, bool alphaOnly, int channel) {
    // Only the low byte of defaultAlpha is kept, so 300 becomes 44.
    DecodeRequest in = {data, size, defaultAlpha & 0xFF, alphaOnly, channel};
    bool ok = false;
    switch (Detect(data, size)) {
    case kDDS: ok = DecodeDDS(in, *this); break;
    case kPNG: ok = DecodePNG(in, *this); break;
    case kPSD: ok = DecodePSD(in, *this); break;
    case kJPEG: ok = DecodeJPEG(in, *this); break;
    case kJPEG2000: ok = DecodeJP2(in, *this); break;
    case kTGA: ok = DecodeTGA(in, *this); break;
    case kNone: break;
    }
    // Any failure leaves the image empty, including an alpha-only decode that had pixels to write
    // into.
    if (!ok) Clear();
    return ok;
}

} // namespace CBitmapIO
} // namespace GlowParticles
