// PNG encoding and procedural images: see png_image.h.
#include "png_image.h"

#include <cmath>
#include <cstdio>
#include <png.h>

namespace GlowTools {

namespace {
// libpng's write callback appends each chunk to the vector given as the io pointer.
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Output goes to memory, so there is nothing to flush.
void Flush(png_structp) {}

// Pixels are row-major RGBA with no bounds check, so callers must stay inside the image.
void Put(Image& image, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// Starts fully transparent black.
Image Blank(int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    return image;
}

// Clamps to [0,1] and rounds: 0.5 gives 127.5, which lround takes to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); }
} // namespace

// Writes 8-bit RGBA with no interlacing. An empty vector means the libpng structs could not be
// made or libpng reported an error. rgba must hold width*height*4 bytes.
std::vector<uint8_t> EncodePNG(const Image& image) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // libpng jumps back here on error. By then out may hold partial output, so an empty vector is
    // returned explicitly.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&image.rgba[static_cast<size_t>(y) * image.width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Returns false only when the file cannot be opened; bytes is cleared only after a successful
// open.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return true;
}

Image SoftDot(int size) {
    Image image = Blank(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres map to [-1,1]: for size 4, x = 0 gives -0.75.
            float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            float r2 = dx * dx + dy * dy;
            // Alpha is (1 - r^2)^2 inside the unit circle: r^2 = 0.5 gives 0.25, stored as 64.
            float a = r2 < 1 ? (1 - r2) * (1 - r2) : 0;
            Put(image, x, y, 255, 255, 255, Byte(a));
        }
    return image;
}

Image Streak(int size) {
    Image image = Blank(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Scaling dy by 4 limits the streak to a quarter of the image height around the middle
            // row. Alpha falls off linearly in r^2.
            float dx = (x + 0.5f) / size * 2 - 1, dy = ((y + 0.5f) / size * 2 - 1) * 4;
            float r2 = dx * dx + dy * dy;
            float a = r2 < 1 ? (1 - r2) : 0;
            Put(image, x, y, 255, 255, 230, Byte(a));
        }
    return image;
}

Image Mushroom(int size) {
    Image image = Blank(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // u runs from -1 to 1 across the image; v runs from 0 at the top to 1 at the bottom.
            float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size; // v from the top
            // The cap is the upper half of an ellipse centred at v = 0.55, with half-width 1 in u
            // and half-height 0.5 in v (0.25 = 0.5^2), so it spans v from 0.05 to 0.55.
            bool cap = v < 0.55f && u * u / 1.0f + (v - 0.55f) * (v - 0.55f) / 0.25f < 1.0f;
            // The stem overlaps the cap between v 0.5 and 0.55; the cap test runs first and wins
            // there. Pixels in neither stay transparent.
            bool stem = v >= 0.5f && v < 0.95f && std::fabs(u) < 0.3f;
            if (cap) {
                // Spots are diagonal bands where the fraction of |u|*3 + v*5 is below 0.25, kept
                // only below v = 0.2.
                float sx = std::fmod(std::fabs(u) * 3.0f + v * 5.0f, 1.0f);
                bool spot = sx < 0.25f && v > 0.2f;
                if (spot) Put(image, x, y, 250, 250, 240, 255);
                else Put(image, x, y, 200, 30, 25, 255);
            } else if (stem) {
                Put(image, x, y, 235, 220, 190, 255);
            }
        }
    return image;
}

} // namespace GlowTools
