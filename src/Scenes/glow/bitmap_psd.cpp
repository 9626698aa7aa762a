// Photoshop documents, composite image only: grayscale, indexed, RGB(A) and CMYK(A), 8 or 16
// bits, raw or PackBits. Runs are clamped to the plane, palette indices checked.
#include "bitmap_io.h"
#include "bitmap_reader.h"

namespace GlowParticles {
namespace CBitmapIO {

namespace {

// The colour-mode values as read from the header. Any other mode is refused.
enum { kGray = 1, kIndexed = 2, kRGB = 3, kCMYK = 4 };

// Reads one channel plane of 'count' bytes, raw or PackBits.
bool ReadPlane(ByteReader& r, bool packBits, uint8_t* out, size_t count) {
    if (!packBits) return r.Bytes(out, count);
    size_t done = 0;
    while (done < count) {
        uint8_t n;
        if (!r.U8(n)) return false;
        // A PackBits control byte n below 128 copies n + 1 literal bytes. n of 128 or more repeats
        // the single byte that follows 257 - n times.
        if (n < 128) {
            size_t run = n + 1u;
            // A literal run longer than the room left fills the plane and skips its surplus input,
            // which keeps the reader aligned. Example: with 3 bytes left and n = 4, 3 bytes are
            // copied and 2 are skipped.
            if (run > count - done) {
                if (!r.Bytes(out + done, count - done) || !r.Skip(run - (count - done))) return false;
                done = count;
            } else {
                if (!r.Bytes(out + done, run)) return false;
                done += run;
            }
        } else {
            // The editors' files never hold 128; it repeats 129 times like any other n >= 128.
            size_t run = 257u - n;
            uint8_t v;
            if (!r.U8(v)) return false;
            // Repeat runs are clamped the same way. Only their one value byte is ever consumed.
            if (run > count - done) run = count - done;
            memset(out + done, v, run);
            done += run;
        }
    }
    return true;
}

} // namespace

bool DecodePSD(const DecodeRequest& in, CImage& image) {
    ByteReader r(in.data, in.size);
    uint32_t signature, height, width, length;
    uint16_t version, channels, depth, mode, compression;
    // Header fields, all big-endian: signature, version, six skipped bytes, channel count, height,
    // width, depth and mode.
    if (!r.Be32(signature) || !r.Be16(version) || !r.Skip(6) || !r.Be16(channels) || !r.Be32(height) ||
        !r.Be32(width) || !r.Be16(depth) || !r.Be16(mode))
        return false;
    if (version != 1 || channels < 1 || channels > 24 || (depth != 8 && depth != 16)) return false;
    if (mode != kGray && mode != kIndexed && mode != kRGB && mode != kCMYK) return false;
    if (!r.Be32(length)) return false;
    uint8_t palette[768];
    unsigned entries = 0;
    if (mode == kIndexed) {
        // An indexed palette must be 8-bit and hold 1 to 256 three-byte entries.
        if (length > 768 || length % 3 != 0 || length == 0 || depth != 8) return false;
        // The palette is stored as planes, all reds then all greens then all blues. That is why
        // the lookups below offset by entries and 2 * entries.
        entries = length / 3;
        if (!r.Bytes(palette, length)) return false;
    } else if (!r.Skip(length)) {
        return false;
    }
    // Steps over the image-resources and layer sections by their lengths, then reads the
    // compression: 0 is raw, 1 is PackBits.
    if (!r.Be32(length) || !r.Skip(length) || !r.Be32(length) || !r.Skip(length) || !r.Be16(compression)) return false;
    if (compression > 1) return false;
    // Planes used: one for gray and indexed, three or four for RGB, four or five for CMYK. Any
    // further channels are never read.
    int needed = mode == kGray || mode == kIndexed ? 1 : mode == kRGB ? (channels >= 4 ? 4 : 3) : (channels >= 5 ? 5 : 4);
    if (channels < (mode == kRGB ? 3 : mode == kCMYK ? 4 : 1)) return false;
    if (!image.Allocate(width, height)) return false;
    // PackBits data opens with a two-byte count for every row of every channel. Planes are decoded
    // from their control bytes, so this table is skipped.
    if (compression == 1 && !r.Skip(static_cast<uint64_t>(height) * channels * 2)) return false;

    size_t samples = static_cast<size_t>(width) * height;
    size_t sampleBytes = depth / 8u;
    // One plane buffer is reused for each channel. values interleaves the kept channels pixel by
    // pixel.
    std::vector<uint8_t> plane(samples * sampleBytes);
    std::vector<uint8_t> values(samples * needed);
    for (int c = 0; c < needed; ++c) {
        if (!ReadPlane(r, compression == 1, plane.data(), plane.size())) return false;
        // 16-bit samples are big-endian, so keeping the first byte of each keeps the high 8 bits.
        for (size_t i = 0; i < samples; ++i) values[i * needed + c] = plane[i * sampleBytes]; // high byte
    }

    for (size_t i = 0; i < samples; ++i) {
        const uint8_t* v = &values[i * needed];
        uint8_t* d = &image.pixels[i * 4];
        switch (mode) {
        case kGray:
            d[0] = d[1] = d[2] = v[0];
            d[3] = static_cast<uint8_t>(in.defaultAlpha);
            break;
        case kIndexed:
            // An index beyond the palette fails the whole decode.
            if (v[0] >= entries) return false;
            d[0] = palette[v[0]];
            d[1] = palette[entries + v[0]];
            d[2] = palette[2 * entries + v[0]];
            d[3] = static_cast<uint8_t>(in.defaultAlpha);
            break;
        case kRGB:
            d[0] = v[0], d[1] = v[1], d[2] = v[2];
            // A fourth RGB channel is used as alpha.
            d[3] = needed == 4 ? v[3] : static_cast<uint8_t>(in.defaultAlpha);
            break;
        default: // CMYK, stored inverted: the black plane scales the other three
            d[0] = static_cast<uint8_t>(v[0] * v[3] / 256);
            d[1] = static_cast<uint8_t>(v[1] * v[3] / 256);
            d[2] = static_cast<uint8_t>(v[2] * v[3] / 256);
            d[3] = needed == 5 ? v[4] : static_cast<uint8_t>(in.defaultAlpha);
            break;
        }
    }
    return true;
}

} // namespace CBitmapIO
} // namespace GlowParticles
