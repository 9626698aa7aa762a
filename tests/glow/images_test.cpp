// Embedded image decoding: each format from a small fixture to the expected pixels, and broken
// images failing cleanly (the shape then stays untextured).
#include "bitmap_io.h"
#include "glow_test_support.h"
#include "image_fixtures.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>

namespace GlowTests {
namespace {

using GlowParticles::CBitmapIO::CImage;
using Pixels = std::vector<uint8_t>;

// The 3x2 reference image, RGB then A.
const uint8_t kRGB[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {128, 64, 32}};
const uint8_t kAlpha[6] = {255, 128, 0, 64, 32, 16};

// Builds the reference as decoded RGBA, row by row: pixel 1, for example, becomes 0, 255, 0
// followed by 128 or 255.
Pixels Reference(bool alpha) {
    Pixels p;
    for (int i = 0; i < 6; ++i) p.insert(p.end(), {kRGB[i][0], kRGB[i][1], kRGB[i][2], alpha ? kAlpha[i] : uint8_t(255)});
    return p;
}

// Expected RGBA of a gray image: each value is copied into R, G and B, with alpha 255.
Pixels Gray(const Bytes& values) {
    Pixels p;
    for (uint8_t v : values) p.insert(p.end(), {v, v, v, 255});
    return p;
}

// Decodes bytes; empty pixels when the decoder refused them.
Pixels Decode(const Bytes& bytes, uint32_t* width = nullptr, uint32_t* height = nullptr) {
    CImage image;
    // A refused decode must also leave the image empty, which the two checks below enforce.
    if (!image.Decode(bytes.data(), bytes.size(), 255, false, 0)) {
        EXPECT_EQ(image.width, 0u);
        EXPECT_TRUE(image.pixels.empty());
        return {};
    }
    if (width) *width = image.width;
    if (height) *height = image.height;
    return image.pixels;
}

// Lays out the reference the way a file stores it: BGR or RGB order, alpha after the colour when
// asked, and rows swapped when bottomUp, so that row 0 holds pixels 3 to 5.
Bytes Stored(bool bgr, bool alpha, bool bottomUp = false) {
    Bytes b;
    for (int r = 0; r < 2; ++r) {
        int row = bottomUp ? 1 - r : r;
        for (int x = 0; x < 3; ++x) {
            const uint8_t* c = kRGB[row * 3 + x];
            if (bgr) b.insert(b.end(), {c[2], c[1], c[0]});
            else b.insert(b.end(), {c[0], c[1], c[2]});
            if (alpha) b.push_back(kAlpha[row * 3 + x]);
        }
    }
    return b;
}

TEST(GlowImages, Detection) {
    // Seven bytes are one short of the eight-byte PNG signature, so no format is detected.
    EXPECT_EQ(GlowParticles::CBitmapIO::Detect(reinterpret_cast<const uint8_t*>("\x89PNG\r\n\x1a"), 7),
              GlowParticles::CBitmapIO::kNone);
    Bytes app1 = EncodeJpeg(3, 2, 3, Stored(false, false), true);
    // Byte 3 is the code of the first marker after FF D8 FF, here APP1.
    ASSERT_EQ(app1[3], 0xE1);
    EXPECT_TRUE(Decode(app1).empty()) << "only JFIF JPEGs are recognised";
    EXPECT_TRUE(Decode(Bytes(40, 0)).empty());
}

TEST(GlowImages, Tga) {
    Bytes rle24; // one run of red, then 5 raw pixels
    rle24 = {0x80, 0, 0, 255};
    Bytes rest = Stored(true, false);
    rle24.push_back(4);
    rle24.insert(rle24.end(), rest.begin() + 3, rest.end());
    Pixels redFirst = Reference(false);
    Bytes map24;
    // A 24-bit colour map of the six reference colours in BGR order. map32 below uses BGRA
    // entries, so alpha comes from the map.
    for (const auto& c : kRGB) map24.insert(map24.end(), {c[2], c[1], c[0]});
    Bytes map32 = Stored(true, true);
    Bytes bgr16;
    for (const auto& c : kRGB) {
        // 5-5-5 packing: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4, stored low byte
        // first.
        unsigned v = (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3;
        bgr16.insert(bgr16.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    Pixels top16;
    // The decoder widens 5 bits by a left shift of 3, leaving the low three bits zero: 255 becomes
    // 31 and then 248.
    for (const auto& c : kRGB) top16.insert(top16.end(), {uint8_t(c[0] & 0xF8), uint8_t(c[1] & 0xF8), uint8_t(c[2] & 0xF8), 255});
    Pixels mirrored = Reference(false);
    // Swapping the first and third 4-byte pixel of each 12-byte row mirrors it, as right-to-left
    // rows decode.
    for (int row = 0; row < 2; ++row) std::swap_ranges(&mirrored[row * 12], &mirrored[row * 12 + 4], &mirrored[row * 12 + 8]);

    // Descriptor 0x20 stores the top row first, 0x00 the bottom row first, and 0x30 also runs
    // right to left; 0x28 declares 8 alpha bits. An RLE header of 0x80 + n repeats the next pixel
    // n + 1 times, and a header n below 0x80 is followed by n + 1 raw pixels. So "rle 24" is 0x80
    // (one red pixel) and then 4 (five raw pixels).
    struct Case {
        const char* what;
        TgaSpec spec;
        Pixels expected;
    } cases[] = {
        {"24 bit top first", {2, 24, 3, 2, 0x20, Stored(true, false)}, Reference(false)},
        {"24 bit bottom first", {2, 24, 3, 2, 0x00, Stored(true, false, true)}, Reference(false)},
        {"24 bit right to left", {2, 24, 3, 2, 0x30, Stored(true, false)}, mirrored},
        {"32 bit", {2, 32, 3, 2, 0x28, Stored(true, true)}, Reference(true)},
        {"16 bit", {2, 16, 3, 2, 0x20, bgr16}, top16},
        {"gray", {3, 8, 3, 2, 0x20, {0, 50, 100, 150, 200, 250}}, Gray({0, 50, 100, 150, 200, 250})},
        {"mapped 24", {1, 8, 3, 2, 0x20, {0, 1, 2, 3, 4, 5}, 24, map24}, Reference(false)},
        {"mapped 32", {1, 8, 3, 2, 0x20, {0, 1, 2, 3, 4, 5}, 32, map32}, Reference(true)},
        {"mapped 16", {1, 8, 3, 2, 0x20, {0, 1, 2, 3, 4, 5}, 16, bgr16}, top16},
        {"mapped first index 2", {1, 8, 3, 2, 0x20, {2, 3, 4, 5, 6, 7}, 24, map24, 2}, Reference(false)},
        {"rle 24", {10, 24, 3, 2, 0x20, {0x80, 0, 0, 255, 4, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 32, 64, 128}},
         redFirst},
        {"rle run clamped", {10, 24, 3, 2, 0x20, {0x85, 0, 0, 255, 0xFF, 1, 2, 3}}, [] {
             // The 0x85 run already fills all six pixels, so the following 0xFF run of 128 is
             // dropped and every pixel stays red.
             Pixels p;
             for (int i = 0; i < 6; ++i) p.insert(p.end(), {255, 0, 0, 255});
             return p;
         }()},
        {"rle mapped", {9, 8, 3, 2, 0x20, {0x81, 0, 3, 1, 2, 3, 4}, 24, map24}, [] {
             // 0x81 repeats index 0 twice, then 0x03 gives indices 1 to 4. So pixel 1 copies pixel
             // 0, and pixels 2 to 5 take reference colours 1 to 4.
             Pixels p = Reference(false);
             for (int i = 0; i < 4; ++i) p[4 + i] = p[i];
             for (int i = 0; i < 16; ++i) p[8 + i] = Reference(false)[4 + i];
             return p;
         }()},
        {"rle gray", {11, 8, 3, 2, 0x20, {0x85, 77}}, Gray({77, 77, 77, 77, 77, 77})},
        {"truncated", {2, 24, 3, 2, 0x20, Bytes(17, 0)}, {}},
        {"rle truncated", {10, 24, 3, 2, 0x20, {0x02, 1, 2}}, {}},
        {"map index out of range", {1, 8, 3, 2, 0x20, {0, 1, 2, 3, 4, 9}, 24, map24}, {}},
        {"type 2 of 8 bits", {2, 8, 3, 2, 0x20, Bytes(6, 0)}, {}},
        {"type 4", {4, 24, 3, 2, 0x20, Stored(true, false)}, {}},
        {"huge", {2, 24, 65535, 65535, 0x20, Bytes(64, 0)}, {}},
    };
    // An empty expectation means the image is refused. 17 bytes cannot hold six 3-byte pixels, the
    // 0x02 packet promises three pixels but gets two bytes, and index 9 is past the six map
    // entries.
    for (const Case& c : cases) EXPECT_EQ(Decode(EncodeTga(c.spec)), c.expected) << c.what;
}

// Splits interleaved samples into one plane per channel. At 16 bits each sample is followed by a
// 0x5A byte; the expected pixels show that only the first, high byte is kept.
Bytes Planes(const Bytes& interleaved, int channels, int sampleBytes = 1) {
    Bytes planes;
    size_t n = interleaved.size() / channels;
    for (int c = 0; c < channels; ++c)
        for (size_t i = 0; i < n; ++i)
            for (int s = 0; s < sampleBytes; ++s) planes.push_back(s == 0 ? interleaved[i * channels + c] : 0x5A);
    return planes;
}

TEST(GlowImages, Psd) {
    Bytes rgb, rgba;
    for (int i = 0; i < 6; ++i) {
        rgb.insert(rgb.end(), kRGB[i], kRGB[i] + 3);
        rgba.insert(rgba.end(), kRGB[i], kRGB[i] + 3);
        rgba.push_back(kAlpha[i]);
    }
    // The 768-byte palette is three planes of 256 bytes: all reds, then all greens, then all
    // blues. So entry i's green is at 256 + i.
    Bytes palette(768, 0);
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) palette[c * 256 + i] = kRGB[i][c];
    // PackBits: a run of three 255s, then literals, per channel plane of 6 samples.
    Bytes packed;
    // Each plane is one PackBits literal: header 5 copies the next six bytes as they are.
    for (int c = 0; c < 3; ++c) {
        packed.push_back(5);
        for (int i = 0; i < 6; ++i) packed.push_back(kRGB[i][c]);
    }
    // C, M, Y and K are interleaved per pixel and used as stored, with no inversion. For example,
    // 255 with K 128 gives 255 * 128 / 256 = 127, and 10 with K 255 gives 9.
    Bytes cmyk = {255, 255, 255, 128, 255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0, 255, 255, 255, 255, 10, 20, 30, 255};
    // Each of C, M, Y times K / 256.
    Pixels cmykExpected = {127, 127, 127, 255, 254, 0, 0, 255, 64, 64, 64, 255, 0, 0, 0, 255, 254, 254, 254, 255, 9, 19, 29, 255};
    // PackBits headers are signed. 0x82 is -126, so it gives 1 - (-126) = 127 copies of 9. 0xFE
    // gives three copies of 1, which never land because the six-sample plane is already full.
    Bytes runs = {0x80 + 2 /* 127x */, 9, 0xFE, 1}; // clamped runs: 127 x 9 fills the plane
    struct Case {
        const char* what;
        Bytes file;
        Pixels expected;
    } cases[] = {
        {"rgb", EncodePsd(3, 2, 3, 8, 3, Planes(rgb, 3)), Reference(false)},
        {"rgba", EncodePsd(3, 2, 4, 8, 3, Planes(rgba, 4)), Reference(true)},
        {"rgb 16 bit", EncodePsd(3, 2, 3, 16, 3, Planes(rgb, 3, 2)), Reference(false)},
        {"gray", EncodePsd(3, 2, 1, 8, 1, {0, 50, 100, 150, 200, 250}), Gray({0, 50, 100, 150, 200, 250})},
        {"indexed", EncodePsd(3, 2, 1, 8, 2, {0, 1, 2, 3, 4, 5}, false, palette), Reference(false)},
        {"cmyk", EncodePsd(3, 2, 4, 8, 4, Planes(cmyk, 4)), cmykExpected},
        {"packbits", EncodePsd(3, 2, 3, 8, 3, packed, true), Reference(false)},
        {"packbits runs clamped", EncodePsd(3, 2, 1, 8, 1, runs, true), Gray({9, 9, 9, 9, 9, 9})},
        {"truncated", EncodePsd(3, 2, 3, 8, 3, Bytes(10, 0)), {}},
        {"packbits truncated", EncodePsd(3, 2, 3, 8, 3, {5, 1, 2}, true), {}},
        {"palette index out of range", EncodePsd(3, 2, 1, 8, 2, {0, 1, 2, 3, 4, 5}, false, Bytes(9, 0)), {}},
        {"palette not in triples", EncodePsd(3, 2, 1, 8, 2, {0, 0, 0, 0, 0, 0}, false, Bytes(10, 0)), {}},
        {"bitmap mode", EncodePsd(3, 2, 1, 8, 0, Bytes(6, 0)), {}},
        {"depth 32", EncodePsd(3, 2, 3, 32, 3, Bytes(72, 0)), {}},
        {"huge", EncodePsd(100000, 2, 3, 8, 3, Bytes(16, 0)), {}},
    };
    // Ten zero bytes cannot fill three 6-byte planes, and the six-byte literal gets only two
    // bytes. A 9-byte palette has three entries per colour, so index 5 is past its end, and a
    // 10-byte palette is not a whole number of entries.
    for (const Case& c : cases) EXPECT_EQ(Decode(c.file), c.expected) << c.what;
}

TEST(GlowImages, DdsUncompressed) {
    const uint32_t argb8888[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const uint32_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
    const uint32_t argb1555[4] = {0x7C00, 0x03E0, 0x001F, 0x8000};
    const uint32_t argb4444[4] = {0x0F00, 0x00F0, 0x000F, 0xF000};
    Bytes bgra = Stored(true, true);
    // Little-endian 5-6-5 words: red, green, blue, white, black, and 0x8410. That last word's
    // channels 16, 32 and 16 scale by 255 / 31 and 255 / 63, rounding to 132, 130 and 132.
    Bytes p565 = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0, 0, 0x10, 0x84};
    Pixels e565 = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 132, 130, 132, 255};
    // In the 1-5-5-5 words the top bit gives alpha 255 or 0, so 0xFC00 is opaque red and 0x7C00 is
    // transparent red.
    Bytes p1555 = {0x00, 0xFC, 0x00, 0x7C, 0x1F, 0x80, 0xFF, 0x7F, 0, 0, 0, 0};
    Pixels e1555 = {255, 0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // In the 4-4-4-4 words alpha is the top nibble and each nibble scales by 17. So 0xAF00 is red
    // with alpha 0xAA, and 0x135A gives 0x33, 0x55, 0xAA with alpha 0x11.
    Bytes p4444 = {0x00, 0xAF, 0x5A, 0x13, 0, 0, 0, 0, 0, 0, 0, 0};
    Pixels e4444 = {255, 0, 0, 0xAA, 0x33, 0x55, 0xAA, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        Bytes file;
        Pixels expected;
    } cases[] = {
        {"A8R8G8B8", EncodeDds(3, 2, 0, 32, argb8888, true, bgra), Reference(true)},
        {"X8R8G8B8", EncodeDds(3, 2, 0, 32, argb8888, false, bgra), Reference(false)},
        {"R5G6B5", EncodeDds(3, 2, 0, 16, rgb565, false, p565), e565},
        {"A1R5G5B5", EncodeDds(3, 2, 0, 16, argb1555, true, p1555), e1555},
        {"A4R4G4B4", EncodeDds(3, 2, 0, 16, argb4444, true, p4444), e4444},
        {"zero masks", EncodeDds(3, 2, 0, 32, nullptr, false, bgra), [] {
             // With every mask zero, each colour channel reads 0; without the alpha flag, alpha is
             // 255.
             Pixels p;
             for (int i = 0; i < 6; ++i) p.insert(p.end(), {0, 0, 0, 255});
             return p;
         }()},
        {"truncated", EncodeDds(3, 2, 0, 32, argb8888, true, Bytes(23, 0)), {}},
        {"bit count 12", EncodeDds(3, 2, 0, 12, argb8888, true, Bytes(24, 0)), {}},
        {"other FourCC", EncodeDds(4, 4, FourCC("ATI2"), 0, nullptr, false, Bytes(16, 0)), {}},
        {"huge", EncodeDds(70000, 70000, 0, 32, argb8888, true, Bytes(16, 0)), {}},
    };
    // 23 bytes are one short of six 4-byte pixels. A bit count of 12 and the ATI2 FourCC are not
    // decoded.
    for (const Case& c : cases) EXPECT_EQ(Decode(c.file), c.expected) << c.what;
}

TEST(GlowImages, DdsCompressed) {
    // DXT1 5x3: two blocks. Block 0: red > blue, four colours along the row; block 1:
    // green < red, three-colour mode, every texel the transparent black.
    Bytes dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4, 0xE0, 0x07, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    // Indices 0xE4 read 0, 1, 2, 3 from the left in every row. Block 0 therefore gives red, blue,
    // then (2 x red + blue) / 3 = 170, 0, 85 and its mirror 85, 0, 170. Only column 4 of block 1
    // lies inside the 5-pixel width.
    uint32_t w = 0, h = 0;
    Pixels p = Decode(EncodeDds(5, 3, FourCC("DXT1"), 0, nullptr, false, dxt1), &w, &h);
    ASSERT_EQ(p.size(), 5u * 3 * 4);
    const uint8_t row[5][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}, {0, 0, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(0, memcmp(&p[(y * 5 + x) * 4], row[x], 4)) << x << "," << y;
    // Dropping the last byte leaves block 1 incomplete, so the image is refused.
    EXPECT_TRUE(Decode(EncodeDds(5, 3, FourCC("DXT1"), 0, nullptr, false, Bytes(dxt1.begin(), dxt1.end() - 1))).empty());

    Bytes colour(dxt1.begin(), dxt1.begin() + 8);
    // DXT3 stores 4-bit alpha before the colour block; each nibble 8 scales by 17 to 0x88.
    Bytes dxt3(16, 0x88);
    std::copy(colour.begin(), colour.end(), dxt3.begin() + 8);
    p = Decode(EncodeDds(4, 4, FourCC("DXT3"), 0, nullptr, false, dxt3));
    ASSERT_EQ(p.size(), 64u);
    EXPECT_EQ(Pixels(p.begin() + 4, p.begin() + 8), (Pixels{0, 0, 255, 0x88}));

    uint64_t indices = 0;
    // DXT5 alpha indices are 3 bits each, packed from bit 0 into six bytes. Texel 5 gets index 7
    // and every other texel gets 2.
    for (int k = 0; k < 16; ++k) indices |= uint64_t(k == 5 ? 7 : 2) << (3 * k);
    // The first end point, 255, is larger than the second, 0, which selects the eight-value
    // interpolation.
    Bytes dxt5 = {255, 0};
    for (int i = 0; i < 6; ++i) dxt5.push_back(static_cast<uint8_t>(indices >> (8 * i)));
    dxt5.insert(dxt5.end(), colour.begin(), colour.end());
    p = Decode(EncodeDds(4, 4, FourCC("DXT5"), 0, nullptr, false, dxt5));
    ASSERT_EQ(p.size(), 64u);
    // 1530 / 7 is 218.57 and comes out as 218, so the interpolation truncates.
    EXPECT_EQ(p[3], 218) << "(6 x 255 + 1 x 0) / 7";
    EXPECT_EQ(p[5 * 4 + 3], 36) << "index 7: (1 x 255 + 6 x 0) / 7";
}

TEST(GlowImages, Png) {
    Bytes rgb = Stored(false, false), rgba = Stored(false, true);
    Bytes rgb16;
    // Big-endian 16-bit samples with 0x77 as the low byte; matching the 8-bit reference shows that
    // the high byte is kept.
    for (uint8_t v : rgb) rgb16.insert(rgb16.end(), {v, 0x77});
    Bytes ga;
    for (int i = 0; i < 6; ++i) ga.insert(ga.end(), {uint8_t(i * 40), kAlpha[i]});
    Pixels gaExpected;
    for (int i = 0; i < 6; ++i) gaExpected.insert(gaExpected.end(), {uint8_t(i * 40), uint8_t(i * 40), uint8_t(i * 40), kAlpha[i]});
    Bytes palette;
    for (const auto& c : kRGB) palette.insert(palette.end(), c, c + 3);
    struct Case {
        const char* what;
        PngSpec spec;
        Pixels expected;
    } cases[] = {
        {"rgb", {3, 2, PNG_COLOR_TYPE_RGB, 8, rgb}, Reference(false)},
        {"rgba", {3, 2, PNG_COLOR_TYPE_RGBA, 8, rgba}, Reference(true)},
        {"rgb 16 bit", {3, 2, PNG_COLOR_TYPE_RGB, 16, rgb16}, Reference(false)},
        {"rgba interlaced", {3, 2, PNG_COLOR_TYPE_RGBA, 8, rgba, {}, {}, true}, Reference(true)},
        {"gray 8", {3, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 50, 100, 150, 200, 250}}, Gray({0, 50, 100, 150, 200, 250})},
        {"gray 1", {3, 2, PNG_COLOR_TYPE_GRAY, 1, {0xA0, 0x40}}, Gray({255, 0, 255, 0, 255, 0})},
        {"gray alpha", {3, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, ga}, gaExpected},
        {"palette 8", {3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3, 4, 5}, palette}, Reference(false)},
        {"palette 4", {3, 2, PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20, 0x34, 0x50}, palette}, Reference(false)},
        {"palette tRNS", {3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3, 4, 5}, palette, Bytes(kAlpha, kAlpha + 6)},
         Reference(true)},
    };
    // In the 1-bit gray image, 0xA0 gives the top row 1, 0, 1 and 0x40 the bottom row 0, 1, 0. The
    // 4-bit palette image packs indices 0, 1, 2 and 3, 4, 5 two per byte, with the last nibble of
    // each row as padding.
    for (const Case& c : cases) EXPECT_EQ(Decode(EncodePng(c.spec)), c.expected) << c.what;
    Bytes good = EncodePng(cases[0].spec);
    EXPECT_TRUE(Decode(Bytes(good.begin(), good.end() - 20)).empty()) << "truncated";
    // A 5000 x 1 image is refused even though its data is complete.
    EXPECT_TRUE(Decode(EncodePng({5000, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes(5000, 9)})).empty()) << "too wide";
}

TEST(GlowImages, Jpeg) {
    Bytes rgb;
    // A flat colour keeps JPEG's lossy error small, so each channel only has to be within 3 of the
    // input.
    for (int i = 0; i < 6; ++i) rgb.insert(rgb.end(), {200, 100, 50});
    Pixels p = Decode(EncodeJpeg(3, 2, 3, rgb));
    ASSERT_EQ(p.size(), 24u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(p[i * 4], 200, 3);
        EXPECT_NEAR(p[i * 4 + 1], 100, 3);
        EXPECT_NEAR(p[i * 4 + 2], 50, 3);
        EXPECT_EQ(p[i * 4 + 3], 255);
    }
    p = Decode(EncodeJpeg(3, 2, 1, Bytes(6, 77)));
    ASSERT_EQ(p.size(), 24u);
    EXPECT_NEAR(p[0], 77, 2);
    EXPECT_EQ(p[0], p[2]);

    Bytes good = EncodeJpeg(3, 2, 3, rgb);
    // Truncations at 8 bytes, at half and at all but 2 bytes only have to decode or fail; the
    // result is not checked.
    for (size_t n : {size_t(8), good.size() / 2, good.size() - 2}) Decode(Bytes(good.begin(), good.begin() + n));
    // A frame header claiming 60000 x 60000 pixels is refused before decoding.
    Bytes huge = good;
    // After the FF C0 frame marker come a 2-byte length and a precision byte, then the height at i
    // + 5 and the width at i + 7, both big-endian. 0xEA60 is 60000.
    for (size_t i = 2; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xEA;
            huge[i + 6] = huge[i + 8] = 0x60;
        }
    EXPECT_TRUE(Decode(huge).empty());
}

TEST(GlowImages, Jpeg2000) {
    Bytes rgb = Stored(false, false);
    Bytes jp2 = EncodeJp2(3, 2, 3, rgb);
    ASSERT_FALSE(jp2.empty());
    // The encoder is lossless, so the pixels must match exactly.
    EXPECT_EQ(Decode(jp2), Reference(false));
    Bytes gray = EncodeJp2(3, 2, 1, {0, 50, 100, 150, 200, 250});
    EXPECT_EQ(Decode(gray), Gray({0, 50, 100, 150, 200, 250}));
    EXPECT_TRUE(Decode(Bytes(jp2.begin(), jp2.begin() + static_cast<long>(jp2.size() / 2))).empty());
}

TEST(GlowImages, AlphaOnlyFillsTheHeldImage) {
    Bytes rgb = Stored(false, false);
    Bytes values = {10, 20, 30, 40, 50, 60};
    CImage image;
    Bytes png = EncodePng({3, 2, PNG_COLOR_TYPE_RGB, 8, rgb});
    ASSERT_TRUE(image.Decode(png.data(), png.size(), 255, false, 0));
    Bytes alpha = EncodePng({3, 2, PNG_COLOR_TYPE_GRAY, 8, values});
    // With the fourth argument true, the decode keeps the held image and writes only its alpha,
    // here the gray values 10 to 60.
    ASSERT_TRUE(image.Decode(alpha.data(), alpha.size(), 255, true, 0));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(image.pixels[i * 4], kRGB[i][0]);
        EXPECT_EQ(image.pixels[i * 4 + 3], values[i]);
    }
    Bytes jpeg = EncodeJpeg(3, 2, 3, Bytes(18, 90));
    // With a last argument of 2, the uniform 90 JPEG lands near 90 in alpha, while the red from
    // the PNG stays.
    ASSERT_TRUE(image.Decode(jpeg.data(), jpeg.size(), 255, true, 2));
    EXPECT_NEAR(image.pixels[3], 90, 2);
    EXPECT_EQ(image.pixels[0], 255) << "colour bytes stay";
    Bytes other = EncodePng({2, 2, PNG_COLOR_TYPE_GRAY, 8, Bytes(4, 1)});
    EXPECT_FALSE(image.Decode(other.data(), other.size(), 255, true, 0)) << "sizes differ";
}

TEST_F(GlowTest, EveryFormatBecomesAShapeTexture) {
    Bytes rgb = Stored(false, false);
    const uint32_t argb8888[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // Seven 3 x 2 shapes, one per format plus a 7-byte blob. The blob decodes to nothing, so six
    // textures and six bitmaps are expected.
    std::vector<Bytes> images = {
        EncodeDds(3, 2, 0, 32, argb8888, true, Stored(true, true)),
        EncodePng({3, 2, PNG_COLOR_TYPE_RGB, 8, rgb}),
        EncodePsd(3, 2, 3, 8, 3, Planes(rgb, 3)),
        EncodeJpeg(3, 2, 3, rgb),
        EncodeJp2(3, 2, 3, rgb),
        EncodeTga({2, 24, 3, 2, 0x20, Stored(true, false)}),
        Bytes{1, 2, 3, 4, 5, 6, 7}, // too short to be anything: stays untextured
    };
    File file = OneLayer();
    for (size_t i = 0; i < images.size(); ++i) file.shapes.push_back(MakeShape(static_cast<uint32_t>(i + 1), images[i], 3, 2));
    IGlowFile* loaded = Load(file);
    loaded->CreateDeviceObjects();
    ASSERT_EQ(device.texturesCreated, 6);
    EXPECT_EQ(device.bitmapsCreated, 6);
    // These checks rely on textures being created in shape order.
    for (const RecordingDevice::Texture* t : device.textures) {
        EXPECT_EQ(t->width, 3);
        EXPECT_EQ(t->height, 2);
        if (t == device.textures[3]) continue; // the lossy JPEG
        EXPECT_EQ(t->pixels, Reference(t == device.textures[0])) << "only the DDS has alpha";
    }
    loaded->CreateDeviceObjects();
    EXPECT_EQ(device.texturesCreated, 6) << "shapes that have a texture are not decoded again";
    loaded->DestroyDeviceObjects();

    // When texture creation fails, CreateDeviceObjects throws a CGlowGraphicsException that
    // carries the device's result, here -7.
    device.failCreateTexture = -7;
    try {
        loaded->CreateDeviceObjects();
        FAIL();
    } catch (const GlowGraphics::CGlowGraphicsException& e) {
        EXPECT_STREQ(e.GetExceptionMessage(), "Can't create shape texture");
        EXPECT_EQ(e.GetResult(), -7);
    }
}

} // namespace
} // namespace GlowTests
