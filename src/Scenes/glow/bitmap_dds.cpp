// DirectDraw Surface, top-level image of the first slice: DXT1 to DXT5 blocks or uncompressed
// pixels by mask and shift. The data size is computed from the size and format (the header's
// linear size is not trusted) and must be present; other FourCCs fail.
#include "bitmap_io.h"
#include "bitmap_reader.h"

namespace GlowParticles {
namespace CBitmapIO {

namespace {

// Pixel-format flag bits: kFourCC marks compressed data named by the FourCC field, and
// kAlphaPixels marks the fourth mask as valid alpha.
constexpr uint32_t kFourCC = 0x4, kAlphaPixels = 0x1;

uint32_t FourCC(const char* s) {
    return static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8 | static_cast<uint32_t>(s[2]) << 16 |
           static_cast<uint32_t>(s[3]) << 24;
}

// Reads 'bytes' bytes (1 to 4) as a little-endian value, taking the highest byte into the
// accumulator first.
uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// The component under mask widened to 8 bits by bit replication; an empty mask gives 0.
uint8_t Component(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    uint32_t out = 0;
    // With fewer than 8 bits, the value is repeated until at least 8 bits are filled, then the
    // surplus low bits are shifted off. For example, mask 0x7C00 has 5 bits, and two copies make
    // 10 bits shifted right by 2, so 31 becomes 255 and 16 becomes 132.
    for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | v;
    return static_cast<uint8_t>(out >> ((((8 + bits - 1) / bits) * bits) - 8));
}

void Expand565(uint16_t c, uint8_t out[3]) {
    // A 5-6-5 colour with red in the top bits; each field is widened by copying its high bits into
    // the low ones, so 31 becomes 255 and 0 stays 0.
    uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    out[0] = static_cast<uint8_t>(r << 3 | r >> 2);
    out[1] = static_cast<uint8_t>(g << 2 | g >> 4);
    out[2] = static_cast<uint8_t>(b << 3 | b >> 2);
}

// The 16 colours of a colour block; 'dxt1' enables the three-colour mode with transparency.
void ColourBlock(const uint8_t* b, bool dxt1, uint8_t out[16][4]) {
    uint16_t c0 = static_cast<uint16_t>(b[0] | b[1] << 8), c1 = static_cast<uint16_t>(b[2] | b[3] << 8);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 255;
    for (int i = 0; i < 3; ++i) {
        // With c0 > c1 (or always outside DXT1), the block has four opaque colours, the middle two
        // at 1/3 and 2/3 between the ends; otherwise the third is the midpoint and the fourth is
        // black.
        if (!dxt1 || c0 > c1) {
            palette[2][i] = static_cast<uint8_t>((2 * palette[0][i] + palette[1][i]) / 3);
            palette[3][i] = static_cast<uint8_t>((palette[0][i] + 2 * palette[1][i]) / 3);
        } else {
            palette[2][i] = static_cast<uint8_t>((palette[0][i] + palette[1][i]) / 2);
            palette[3][i] = 0;
        }
    }
    // In DXT1 three-colour mode, index 3 is fully transparent.
    if (dxt1 && c0 <= c1) palette[3][3] = 0;
    uint32_t indices = Le(b + 4, 4);
    // Two bits per texel, with texel 0 in the lowest bits; texel k lies at row k / 4, column k % 4
    // of the block.
    for (int k = 0; k < 16; ++k) memcpy(out[k], palette[(indices >> (2 * k)) & 3], 4);
}

void ExplicitAlpha(const uint8_t* b, uint8_t out[16][4]) {
    for (int k = 0; k < 16; ++k) {
        // Four bits per texel, low nibble first; the nibble is doubled into a byte, so 0xA becomes
        // 0xAA.
        uint8_t nibble = (b[k / 2] >> (4 * (k & 1))) & 15;
        out[k][3] = static_cast<uint8_t>(nibble << 4 | nibble);
    }
}

void InterpolatedAlpha(const uint8_t* b, uint8_t out[16][4]) {
    unsigned a[8] = {b[0], b[1]};
    // When a0 > a1, six values lie between the ends (a0 = 255, a1 = 0 gives a[2] = 218); otherwise
    // four lie between, followed by 0 and 255.
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    // The six bytes after the two end values form 48 bits of 3-bit indices, little-endian, texel 0
    // lowest.
    for (int i = 5; i >= 0; --i) bits = bits << 8 | b[2 + i];
    for (int k = 0; k < 16; ++k) out[k][3] = static_cast<uint8_t>(a[(bits >> (3 * k)) & 7]);
}

} // namespace

bool DecodeDDS(const DecodeRequest& in, CImage& image) {
    ByteReader r(in.data, in.size);
    // Needs 128 bytes: the four-byte magic followed by the 124-byte header; shorter input fails.
    const uint8_t* h = r.Take(128);
    if (!h) return false;
    uint32_t size = Le(h + 4, 4), height = Le(h + 12, 4), width = Le(h + 16, 4);
    const uint8_t* pf = h + 76;
    uint32_t pfSize = Le(pf, 4), pfFlags = Le(pf + 4, 4), fourCC = Le(pf + 8, 4), bitCount = Le(pf + 12, 4);
    uint32_t masks[4] = {Le(pf + 16, 4), Le(pf + 20, 4), Le(pf + 24, 4), Le(pf + 28, 4)};
    if (size != 124 || pfSize != 32) return false;
    // Allocate refuses zero sizes and those above kMaxDimension before any pixel data is taken.
    if (!image.Allocate(width, height)) return false;

    if (pfFlags & kFourCC) {
        int kind = fourCC == FourCC("DXT1")                          ? 1
                   : fourCC == FourCC("DXT2") || fourCC == FourCC("DXT3") ? 3
                   : fourCC == FourCC("DXT4") || fourCC == FourCC("DXT5") ? 5
                                                                          : 0;
        if (!kind) return false;
        // Blocks cover 4x4 texels, rounded up: a 5x3 image needs 2 by 1 blocks.
        uint32_t blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
        size_t blockBytes = kind == 1 ? 8 : 16;
        const uint8_t* data = r.Take(static_cast<uint64_t>(blocksX) * blocksY * blockBytes);
        if (!data) return false;
        for (uint32_t by = 0; by < blocksY; ++by)
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                const uint8_t* block = data + (static_cast<size_t>(by) * blocksX + bx) * blockBytes;
                uint8_t texels[16][4];
                // DXT2 to DXT5 blocks hold 8 bytes of alpha followed by the colour block; only
                // DXT1 uses the transparent mode.
                ColourBlock(kind == 1 ? block : block + 8, kind == 1, texels);
                if (kind == 3) ExplicitAlpha(block, texels);
                if (kind == 5) InterpolatedAlpha(block, texels);
                for (int k = 0; k < 16; ++k) {
                    uint32_t x = bx * 4 + k % 4, y = by * 4 + k / 4;
                    // Texels of partial blocks that fall beyond the image edge are dropped.
                    if (x < width && y < height) memcpy(&image.pixels[(static_cast<size_t>(y) * width + x) * 4], texels[k], 4);
                }
            }
        return true;
    }

    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return false;
    int bytes = static_cast<int>(bitCount / 8);
    // Rows are taken as tightly packed, width times bytes per pixel, with no padding between them.
    const uint8_t* data = r.Take(static_cast<uint64_t>(width) * height * bytes);
    if (!data) return false;
    bool alpha = pfFlags & kAlphaPixels;
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        uint32_t pixel = Le(data + i * bytes, bytes);
        uint8_t* d = &image.pixels[i * 4];
        d[0] = Component(pixel, masks[0]);
        d[1] = Component(pixel, masks[1]);
        d[2] = Component(pixel, masks[2]);
        // Without the alpha flag, every pixel is opaque.
        d[3] = alpha ? Component(pixel, masks[3]) : 255;
    }
    return true;
}

} // namespace CBitmapIO
} // namespace GlowParticles
