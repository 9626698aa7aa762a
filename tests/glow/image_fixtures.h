// Encoders of small test images: PNG of every colour type through libpng, JPEG through
// libjpeg, JPEG 2000 through OpenJPEG's encoder, and hand-built TGA, PSD and DDS files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GlowTests {

using Bytes = std::vector<uint8_t>;

struct PngSpec {
    int width, height, colourType, bitDepth;
    Bytes samples;            // packed rows as libpng expects them
    Bytes palette = {};       // RGB triples
    Bytes transparency = {};  // tRNS bytes
    bool interlaced = false;
};
Bytes EncodePng(const PngSpec& spec);

// components 1 or 3; app1 writes an APP1 marker first instead of the JFIF header.
Bytes EncodeJpeg(int width, int height, int components, const Bytes& samples, bool app1 = false);
// Lossless JP2 of 1 or 3 components, samples interleaved.
Bytes EncodeJp2(int width, int height, int components, const Bytes& samples);

struct TgaSpec {
    int type, depth, width, height, descriptor;
    Bytes pixels;             // stored pixel data (raw or RLE packets)
    int mapBits = 0;
    Bytes map = {};           // stored colour-map entries
    int mapFirst = 0;
};
Bytes EncodeTga(const TgaSpec& spec);

// Channels stored one after another (raw) or as PackBits streams (rle, one per channel).
Bytes EncodePsd(int width, int height, int channels, int depth, int mode, const Bytes& planes, bool rle = false,
                const Bytes& palette = {});

Bytes EncodeDds(int width, int height, uint32_t fourCC, int bitCount, const uint32_t masks[4], bool alpha,
                const Bytes& data);
uint32_t FourCC(const char* text);

} // namespace GlowTests
