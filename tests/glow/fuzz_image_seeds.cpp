// Writes the seed corpus of fuzz_images into a folder: a small image in each variant of every
// format the glow library decodes (PNG of each colour type and depth, interlaced; baseline JPEG,
// gray and with APP1; JPEG 2000; TGA raw, colour-mapped and RLE; PSD raw and PackBits; DDS
// uncompressed and DXT1, DXT3, DXT5), so that the fuzzer starts inside every decoder.
//   fuzz_image_seeds DIR
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "image_fixtures.h"

using namespace GlowTests;

namespace {

constexpr int kSide = 4;

// Interleaved samples of a 4 x 4 gradient, `channels` bytes a pixel.
Bytes Gradient(int channels) {
    Bytes samples;
    for (int i = 0; i < kSide * kSide; ++i)
        for (int c = 0; c < channels; ++c) samples.push_back(static_cast<uint8_t>(i * 16 + c * 60));
    return samples;
}

// The same samples one channel after another, as PSD stores them.
Bytes Planar(const Bytes& interleaved, int channels) {
    Bytes planes;
    for (int c = 0; c < channels; ++c)
        for (size_t i = c; i < interleaved.size(); i += channels) planes.push_back(interleaved[i]);
    return planes;
}

// One DXT colour block: red and blue end points, every index pattern.
const Bytes kDxtColour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x1B, 0xE4, 0x1B};

Bytes Join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

bool Save(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_image_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const Bytes palette = Gradient(3), indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint32_t argb8888[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const uint32_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
    const Bytes tgaMap = Gradient(3);
    struct Seed {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"gray8.png", EncodePng({kSide, kSide, PNG_COLOR_TYPE_GRAY, 8, Gradient(1)})},
        {"gray1.png", EncodePng({kSide, kSide, PNG_COLOR_TYPE_GRAY, 1, {0xA0, 0x50, 0xA0, 0x50}})},
        {"gray_alpha.png", EncodePng({kSide, kSide, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Gradient(2)})},
        {"rgb.png", EncodePng({kSide, kSide, PNG_COLOR_TYPE_RGB, 8, Gradient(3)})},
        {"rgb16.png", EncodePng({kSide, kSide, PNG_COLOR_TYPE_RGB, 16, Gradient(6)})},
        {"rgba_interlaced.png", EncodePng({kSide, kSide, PNG_COLOR_TYPE_RGBA, 8, Gradient(4), {}, {}, true})},
        {"palette_trns.png", EncodePng({kSide, kSide, PNG_COLOR_TYPE_PALETTE, 8, indices, palette, Bytes(8, 128)})},
        {"rgb.jpg", EncodeJpeg(kSide, kSide, 3, Gradient(3))},
        {"gray.jpg", EncodeJpeg(kSide, kSide, 1, Gradient(1))},
        {"app1.jpg", EncodeJpeg(kSide, kSide, 3, Gradient(3), true)},
        {"rgb.jp2", EncodeJp2(kSide, kSide, 3, Gradient(3))},
        {"gray.jp2", EncodeJp2(kSide, kSide, 1, Gradient(1))},
        {"bgr24.tga", EncodeTga({2, 24, kSide, kSide, 0x20, Gradient(3)})},
        {"bgra32.tga", EncodeTga({2, 32, kSide, kSide, 0x28, Gradient(4)})},
        {"gray.tga", EncodeTga({3, 8, kSide, kSide, 0x20, Gradient(1)})},
        {"mapped.tga", EncodeTga({1, 8, kSide, kSide, 0x20, indices, 24, tgaMap})},
        {"rle24.tga", EncodeTga({10, 24, kSide, kSide, 0x20, {0x8F, 10, 20, 30}})},
        {"rle_mapped.tga", EncodeTga({9, 8, kSide, kSide, 0x20, {0x87, 3, 0x07, 0, 1, 2, 3, 4, 5, 6, 7}, 24, tgaMap})},
        {"rgb.psd", EncodePsd(kSide, kSide, 3, 8, 3, Planar(Gradient(3), 3))},
        {"rgba.psd", EncodePsd(kSide, kSide, 4, 8, 3, Planar(Gradient(4), 4))},
        {"gray.psd", EncodePsd(kSide, kSide, 1, 8, 1, Gradient(1))},
        {"indexed.psd", EncodePsd(kSide, kSide, 1, 8, 2, indices, false, Bytes(768, 90))},
        {"cmyk.psd", EncodePsd(kSide, kSide, 4, 8, 4, Planar(Gradient(4), 4))},
        {"packbits.psd", EncodePsd(kSide, kSide, 1, 8, 1, {0xFD, 7, 0xFD, 8, 0xFD, 9, 0xFD, 10}, true)},
        {"argb8888.dds", EncodeDds(kSide, kSide, 0, 32, argb8888, true, Gradient(4))},
        {"rgb565.dds", EncodeDds(kSide, kSide, 0, 16, rgb565, false, Gradient(2))},
        {"dxt1.dds", EncodeDds(kSide, kSide, FourCC("DXT1"), 0, nullptr, false, kDxtColour)},
        {"dxt3.dds", EncodeDds(kSide, kSide, FourCC("DXT3"), 0, nullptr, false, Join(Bytes(8, 0x9C), kDxtColour))},
        {"dxt5.dds", EncodeDds(kSide, kSide, FourCC("DXT5"), 0, nullptr, false,
                               Join({255, 0, 0x24, 0x92, 0x49, 0x24, 0x92, 0x49}, kDxtColour))},
    };
    bool ok = true;
    for (const Seed& seed : seeds) {
        if (Save(dir + "/" + seed.name, seed.bytes)) continue;
        std::fprintf(stderr, "fuzz_image_seeds: cannot write %s/%s\n", dir.c_str(), seed.name);
        ok = false;
    }
    return ok ? 0 : 1;
}
