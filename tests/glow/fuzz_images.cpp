// libFuzzer target: the embedded image decoders. Built with -DKVR_GLOW_FUZZ=ON by clang.
#include "bitmap_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GlowParticles::CBitmapIO::CImage image;
    if (image.Decode(data, size, 255, false, 0) &&
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
        __builtin_trap();
    return 0;
}
