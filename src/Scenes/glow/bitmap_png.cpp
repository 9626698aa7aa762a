// PNG through libpng. The library's error exit jumps back here; everything that lives across
// the jump lives in the caller's frame and is filled through a pointer.
#include "bitmap_io.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace GlowParticles {
namespace CBitmapIO {

namespace {

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// The read callback libpng calls. It copies the next count bytes from the in-memory source and
// advances pos. pos only grows by counts already checked against what is left, so size - pos never
// wraps.
void ReadData(png_structp png, png_bytep out, png_size_t count) {
    PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // A short input raises png_error, which leaves through OnError's jump instead of returning, so
    // nothing is copied.
    if (count > src->size - src->pos) png_error(png, "read Error");
    memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

// The error handler installed in DecodePNG. It jumps back to the setjmp there with value 1, and
// the assignment to ok is never made.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped and decoding goes on.
void OnWarning(png_structp, png_const_charp) {}

// Reads the header and sets up the transforms; returns false when the image is not wanted.
bool Prepare(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height, int& colourType) {
    int bitDepth, interlace;
    png_read_info(png, info);
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    // Headers with a zero side or a side over kMaxDimension are refused before any buffer is sized
    // from them.
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return false;
    // The transforms bring every image to 8-bit rows. Palettes become RGB, 1/2/4-bit gray becomes
    // 8-bit, a tRNS chunk becomes an alpha channel and 16-bit samples drop to 8.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    // Interlace handling makes png_read_image return finished rows instead of separate passes.
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    // Applies the transforms, so the colour type, bit depth and row size read after this describe
    // the output rows.
    png_read_update_info(png, info);
    colourType = png_get_color_type(png, info);
    return png_get_bit_depth(png, info) == 8;
}

// What survives a jump out of libpng: owned by the caller's frame, filled through a pointer.
struct PngImage {
    // One contiguous pixel buffer. rows holds a pointer into it for each row, the form
    // png_read_image fills.
    std::vector<uint8_t> bytes;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    int colourType = 0;
    size_t rowBytes = 0;
};

// Runs between setjmp and the jump: holds no object with a destructor of its own.
bool ReadImage(png_structp png, png_infop info, PngImage* out) {
    if (!Prepare(png, info, out->width, out->height, out->colourType)) return false;
    out->rowBytes = png_get_rowbytes(png, info);
    out->bytes.resize(out->rowBytes * out->height);
    out->rows.resize(out->height);
    // Example: rowBytes 12 (three RGBA pixels) puts row 2 at byte offset 24 of bytes.
    for (png_uint_32 y = 0; y < out->height; ++y) out->rows[y] = out->bytes.data() + y * out->rowBytes;
    png_read_image(png, out->rows.data());
    // Reading to the end also checks the rest of the stream, so a damaged tail still fails through
    // the jump.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool DecodePNG(const DecodeRequest& in, CImage& image) {
    PngSource source = {in.data, in.size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // libpng also enforces the dimension limit itself, raising its error inside png_read_info for
    // larger headers.
    png_set_user_limits(png, kMaxDimension, kMaxDimension);
    png_set_read_fn(png, &source, ReadData);

    PngImage decoded;
    // It is volatile because it is assigned after setjmp: a non-volatile local changed there has
    // an indeterminate value once the jump returns. After a jump, ok stays false.
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) ok = ReadImage(png, info, &decoded);
    // The read structures are destroyed both after success and after a jump. decoded lives in this
    // frame, so its buffers are freed normally when the function returns.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return false;

    png_uint_32 width = decoded.width, height = decoded.height;
    int colourType = decoded.colourType;
    size_t rowBytes = decoded.rowBytes;
    std::vector<png_bytep>& rows = decoded.rows;
    // After the transforms only these four colour types are expected. Any other type maps to 0 and
    // is rejected.
    int channels = colourType == PNG_COLOR_TYPE_GRAY         ? 1
                   : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                   : colourType == PNG_COLOR_TYPE_RGB        ? 3
                   : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                             : 0;
    // Guards the per-pixel indexing below: each row must hold at least width * channels bytes.
    if (channels == 0 || rowBytes < static_cast<size_t>(width) * channels) return false;
    if (in.alphaOnly) {
        // Alpha-only decoding needs a one-channel image and an image already allocated at the same
        // size, and it fills only the alpha bytes. Example: pixel (2, 1) of a 4-wide image lands
        // at byte (1 * 4 + 2) * 4 + 3 = 27.
        if (channels != 1 || image.width != width || image.height != height) return false;
        for (png_uint_32 y = 0; y < height; ++y)
            for (png_uint_32 x = 0; x < width; ++x) image.pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = rows[y][x];
        return true;
    }
    // The destination is always 4 bytes per pixel: R, G, B, A.
    if (!image.Allocate(width, height)) return false;
    for (png_uint_32 y = 0; y < height; ++y)
        for (png_uint_32 x = 0; x < width; ++x) {
            const uint8_t* s = rows[y] + static_cast<size_t>(x) * channels;
            uint8_t* d = &image.pixels[(static_cast<size_t>(y) * width + x) * 4];
            switch (channels) {
            // Gray is copied into all three colour bytes. Alpha comes from defaultAlpha, as it
            // does for RGB.
            case 1: d[0] = d[1] = d[2] = s[0], d[3] = static_cast<uint8_t>(in.defaultAlpha); break;
            case 2: d[0] = d[1] = d[2] = s[0], d[3] = s[1]; break;
            case 3: d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = static_cast<uint8_t>(in.defaultAlpha); break;
            default: memcpy(d, s, 4); break;
            }
        }
    return true;
}

} // namespace CBitmapIO
} // namespace GlowParticles
