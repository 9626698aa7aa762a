// Truevision TGA: colour-mapped (1, 9), true colour (2, 10) and grayscale (3, 11) images,
// raw or run-length encoded, any origin. Colour-map entries are reordered to R, G, B(, A)
// like true-colour pixels, so mapped and unmapped images of the same colours agree.
#include "bitmap_io.h"
#include "bitmap_reader.h"

namespace GlowParticles {
namespace CBitmapIO {

namespace {

// One stored pixel or map entry of 'bits' to R, G, B, A.
void FormColour(const uint8_t* s, int bits, int defaultAlpha, uint8_t out[4]) {
    // 15/16-bit values are little-endian 5-5-5 with red in the high bits. Shifting left by 3 puts
    // each 5-bit value at the top of its byte, so v = 0x7C00 gives red 248, green 0, blue 0. The
    // top bit is not read, and alpha is defaultAlpha.
    if (bits == 15 || bits == 16) {
        unsigned v = static_cast<unsigned>(s[0] | s[1] << 8);
        out[0] = static_cast<uint8_t>(((v >> 10) & 31) << 3);
        out[1] = static_cast<uint8_t>(((v >> 5) & 31) << 3);
        out[2] = static_cast<uint8_t>((v & 31) << 3);
        out[3] = static_cast<uint8_t>(defaultAlpha);
    } else if (bits == 24) {
        // 24- and 32-bit values are stored B, G, R(, A) and are reordered here.
        out[0] = s[2], out[1] = s[1], out[2] = s[0], out[3] = static_cast<uint8_t>(defaultAlpha);
    } else { // 32
        out[0] = s[2], out[1] = s[1], out[2] = s[0], out[3] = s[3];
    }
}

} // namespace

bool DecodeTGA(const DecodeRequest& in, CImage& image) {
    ByteReader r(in.data, in.size);
    // The fixed 18-byte header. Map origin, map length and image size are little-endian 16-bit
    // values; map entry bits, pixel depth and descriptor are single bytes.
    const uint8_t* h = r.Take(18);
    if (!h) return false;
    int idLength = h[0], mapType = h[1], type = h[2];
    unsigned mapFirst = static_cast<unsigned>(h[3] | h[4] << 8), mapLength = static_cast<unsigned>(h[5] | h[6] << 8);
    int mapBits = h[7];
    uint32_t width = static_cast<uint32_t>(h[12] | h[13] << 8), height = static_cast<uint32_t>(h[14] | h[15] << 8);
    int depth = h[16], descriptor = h[17];
    // Types 9 to 11 are the run-length forms of 1 to 3, and base is the unencoded type. The type
    // is validated just below, so base is only used for those six types.
    bool rle = type >= 9;
    int base = rle ? type - 8 : type;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
    if (!r.Skip(idLength)) return false;

    int bytesPerPixel;
    if (base == 1) {
        // Colour-mapped images need a map and 8-bit indices.
        if (mapType != 1 || depth != 8 || mapLength == 0) return false;
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
        bytesPerPixel = 1;
    } else if (base == 2) {
        if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
        // Bytes per stored pixel: 15 and 16 bits take 2, 24 bits take 3 and 32 bits take 4.
        bytesPerPixel = (depth + 7) / 8;
    } else {
        if (depth != 8) return false;
        bytesPerPixel = 1;
    }
    std::vector<uint8_t> map;
    // A map present in a non-mapped image is stepped over but not converted.
    if (mapType == 1) {
        int entryBytes = (mapBits + 7) / 8;
        const uint8_t* stored = r.Take(static_cast<uint64_t>(mapLength) * entryBytes);
        if (!stored || (base == 1 && entryBytes == 0)) return false;
        if (base == 1) {
            map.resize(static_cast<size_t>(mapLength) * 4);
            // Map entries are converted once up front, so each mapped pixel later copies 4 ready
            // bytes.
            for (unsigned i = 0; i < mapLength; ++i) FormColour(stored + i * entryBytes, mapBits, in.defaultAlpha, &map[i * 4]);
        }
    }
    if (!image.Allocate(width, height)) return false;

    uint64_t total = static_cast<uint64_t>(width) * height;
    // Indices or pixels in file order, before the orientation is applied.
    std::vector<uint8_t> stored(static_cast<size_t>(total) * bytesPerPixel);
    if (!rle) {
        if (!r.Bytes(stored.data(), stored.size())) return false;
    } else {
        uint64_t done = 0;
        while (done < total) {
            uint8_t packet;
            if (!r.U8(packet)) return false;
            // In the packet byte, the low seven bits give the run length minus one (1 to 128
            // pixels). A set high bit repeats one pixel; a clear high bit reads run literal
            // pixels. Example: 0x83 repeats the next pixel 4 times.
            uint64_t run = (packet & 0x7F) + 1u;
            if (run > total - done) run = total - done; // a run may not spill past the image
            uint8_t* out = &stored[static_cast<size_t>(done) * bytesPerPixel];
            if (packet & 0x80) {
                const uint8_t* pixel = r.Take(bytesPerPixel);
                if (!pixel) return false;
                for (uint64_t k = 0; k < run; ++k) memcpy(out + k * bytesPerPixel, pixel, bytesPerPixel);
            } else if (!r.Bytes(out, static_cast<size_t>(run) * bytesPerPixel)) {
                return false;
            }
            done += run;
        }
    }

    // Descriptor bit 5 set means rows are stored top first; bit 4 set means columns run right to
    // left. Example: in a bottom-first image of height 4, stored row 0 goes to row 3.
    bool topFirst = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t row = topFirst ? y : height - 1 - y;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t column = rightToLeft ? width - 1 - x : x;
            const uint8_t* s = &stored[(static_cast<size_t>(y) * width + x) * bytesPerPixel];
            uint8_t* d = &image.pixels[(static_cast<size_t>(row) * width + column) * 4];
            if (base == 1) {
                // The index must lie in [mapFirst, mapFirst + mapLength), otherwise the decode
                // fails.
                if (s[0] < mapFirst || s[0] - mapFirst >= mapLength) return false;
                memcpy(d, &map[(s[0] - mapFirst) * 4], 4);
            } else if (base == 2) {
                FormColour(s, depth, in.defaultAlpha, d);
            } else {
                d[0] = d[1] = d[2] = s[0];
                d[3] = static_cast<uint8_t>(s[0] | in.defaultAlpha);
            }
        }
    }
    return true;
}

} // namespace CBitmapIO
} // namespace GlowParticles
