// Test image encoders: see image_fixtures.h.
#include "image_fixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

namespace GlowTests {

namespace {
// libpng write callback: appends each piece of output to the Bytes given to png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t n) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Output goes to memory, so a flush has nothing to do.
void NoFlush(png_structp) {}

// Writes 16 bits little-endian, low byte first. Le32 is two of these, low half first.
void Le16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(Bytes& b, uint32_t v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
// Writes big-endian, high byte first, as the PSD header needs.
void Be16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void Be32(Bytes& b, uint32_t v) {
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}
} // namespace

// Builds a PNG in memory from spec. samples must hold height rows of equal length, already packed
// for the bit depth.
Bytes EncodePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Groups palette bytes into RGB entries. A trailing partial triple is dropped, so 10 bytes
    // give 3 entries.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    // PLTE and tRNS are written only when given, so images without a palette get neither.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(spec.transparency.data()), static_cast<int>(spec.transparency.size()),
                     nullptr);
    png_write_info(png, info);
    // The row length comes from the sample count. For example, the 1-bit 3 x 2 gray image {0xA0,
    // 0x40} has one byte per row.
    size_t rowBytes = spec.samples.size() / spec.height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y) rows.push_back(const_cast<png_bytep>(&spec.samples[y * rowBytes]));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Encodes at quality 100 into a buffer that jpeg_mem_dest allocates. The bytes are copied out
// before that buffer is freed.
Bytes EncodeJpeg(int width, int height, int components, const Bytes& samples, bool app1) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Without the JFIF header, the APP1 marker written next is the first marker after the start of
    // image. The detection test checks it at byte 3.
    if (app1) cinfo.write_JFIF_header = FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // A marker can only be written between jpeg_start_compress and the first scanline.
    if (app1) jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>("Exif\0\0"), 6);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row y of the interleaved samples starts at y * width * components.
        JSAMPROW row = const_cast<JSAMPROW>(&samples[cinfo.next_scanline * width * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

namespace {
// In-memory output for OpenJPEG: the bytes written so far and the current write position.
struct Sink {
    Bytes bytes;
    size_t pos = 0;
};
// Grows bytes to cover pos + n before copying, so a write after a backward seek overwrites in
// place.
OPJ_SIZE_T SinkWrite(void* data, OPJ_SIZE_T n, void* user) {
    Sink* s = static_cast<Sink*>(user);
    if (s->bytes.size() < s->pos + n) s->bytes.resize(s->pos + n);
    memcpy(&s->bytes[s->pos], data, n);
    s->pos += n;
    return n;
}
// Skipping forward leaves zero bytes in the gap.
OPJ_OFF_T SinkSkip(OPJ_OFF_T n, void* user) {
    Sink* s = static_cast<Sink*>(user);
    s->pos += static_cast<size_t>(n);
    if (s->bytes.size() < s->pos) s->bytes.resize(s->pos);
    return n;
}
// Only moves pos; the next write or skip extends bytes if it needs to.
OPJ_BOOL SinkSeek(OPJ_OFF_T n, void* user) {
    static_cast<Sink*>(user)->pos = static_cast<size_t>(n);
    return OPJ_TRUE;
}
} // namespace

// Encodes interleaved 8-bit samples as a JP2 with one resolution and one layer. It returns empty
// bytes if any compression step fails.
Bytes EncodeJp2(int width, int height, int components, const Bytes& samples) {
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.numresolution = 1;
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0; // lossless
    parameters.cp_disto_alloc = 1;
    std::vector<opj_image_cmptparm_t> comps(static_cast<size_t>(components));
    // Each component is full size with no subsampling and 8-bit. Because memset zeroes it first,
    // it is also unsigned.
    for (opj_image_cmptparm_t& c : comps) {
        memset(&c, 0, sizeof c);
        c.dx = c.dy = 1;
        c.w = static_cast<OPJ_UINT32>(width);
        c.h = static_cast<OPJ_UINT32>(height);
        c.prec = 8;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(components), comps.data(),
                                          components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    // The canvas spans the whole image from origin 0, 0.
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    // OpenJPEG keeps each component in its own plane, so interleaved sample i * components + c
    // goes to plane c at index i.
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < components; ++c) image->comps[c].data[i] = samples[i * components + c];
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_setup_encoder(codec, &parameters, image);
    Sink sink;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_write_function(stream, SinkWrite);
    opj_stream_set_skip_function(stream, SinkSkip);
    opj_stream_set_seek_function(stream, SinkSeek);
    opj_stream_set_user_data(stream, &sink, nullptr);
    bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? sink.bytes : Bytes();
}

// Writes the 18-byte TGA header, then a three-byte image ID, the colour map and the stored pixels,
// in that order.
Bytes EncodeTga(const TgaSpec& spec) {
    Bytes b;
    b.push_back(3); // id length
    b.push_back(spec.map.empty() ? 0 : 1);
    b.push_back(static_cast<uint8_t>(spec.type));
    // Bytes per map entry, rounded up: 24 bits give 3, 16 give 2, 32 give 4. An empty map never
    // reaches the division below.
    int entryBytes = (spec.mapBits + 7) / 8;
    Le16(b, static_cast<uint32_t>(spec.mapFirst));
    // The entry count is the map size divided by the entry size, so an 18-byte 24-bit map declares
    // 6 entries.
    Le16(b, spec.map.empty() ? 0 : static_cast<uint32_t>(spec.map.size() / entryBytes));
    b.push_back(static_cast<uint8_t>(spec.mapBits));
    // X and y origin, both zero.
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, static_cast<uint32_t>(spec.width));
    Le16(b, static_cast<uint32_t>(spec.height));
    b.push_back(static_cast<uint8_t>(spec.depth));
    b.push_back(static_cast<uint8_t>(spec.descriptor));
    b.insert(b.end(), {'i', 'd', '!'});
    b.insert(b.end(), spec.map.begin(), spec.map.end());
    b.insert(b.end(), spec.pixels.begin(), spec.pixels.end());
    return b;
}

// Writes the PSD signature, version and header, the palette as colour-mode data with its length,
// four bytes of image resources and an empty layer section. Then come the compression word (1 for
// PackBits) and the planes exactly as given.
Bytes EncodePsd(int width, int height, int channels, int depth, int mode, const Bytes& planes, bool rle,
                const Bytes& palette) {
    Bytes b = {'8', 'B', 'P', 'S'};
    Be16(b, 1);
    b.insert(b.end(), 6, 0);
    Be16(b, static_cast<uint32_t>(channels));
    Be32(b, static_cast<uint32_t>(height));
    Be32(b, static_cast<uint32_t>(width));
    Be16(b, static_cast<uint32_t>(depth));
    Be16(b, static_cast<uint32_t>(mode));
    Be32(b, static_cast<uint32_t>(palette.size()));
    b.insert(b.end(), palette.begin(), palette.end());
    Be32(b, 4); // image resources, skipped
    b.insert(b.end(), 4, 0xAA);
    Be32(b, 0); // layers and masks
    Be16(b, rle ? 1 : 0);
    if (rle) b.insert(b.end(), static_cast<size_t>(height) * channels * 2, 0); // row byte counts, skipped
    b.insert(b.end(), planes.begin(), planes.end());
    return b;
}

// Packs four characters with the first as the lowest byte. text must have at least four
// characters.
uint32_t FourCC(const char* t) {
    return static_cast<uint32_t>(t[0]) | static_cast<uint32_t>(t[1]) << 8 | static_cast<uint32_t>(t[2]) << 16 |
           static_cast<uint32_t>(t[3]) << 24;
}

// Writes the magic, a 124-byte header declaring one mipmap and a 32-byte pixel format, then data
// unchanged. A null masks writes zero masks.
Bytes EncodeDds(int width, int height, uint32_t fourCC, int bitCount, const uint32_t masks[4], bool alpha,
                const Bytes& data) {
    Bytes b = {'D', 'D', 'S', ' '};
    Le32(b, 124);
    Le32(b, 0x1007);
    Le32(b, static_cast<uint32_t>(height));
    Le32(b, static_cast<uint32_t>(width));
    Le32(b, 999999); // a linear size that is not trusted
    Le32(b, 0);
    Le32(b, 1);
    for (int i = 0; i < 11; ++i) Le32(b, 0);
    Le32(b, 32);
    // Pixel-format flags: the FourCC flag for compressed data, otherwise the RGB flag, plus the
    // alpha-pixels flag when alpha is set.
    Le32(b, (fourCC ? 0x4u : 0x40u) | (alpha ? 0x1u : 0u));
    Le32(b, fourCC);
    Le32(b, static_cast<uint32_t>(bitCount));
    for (int i = 0; i < 4; ++i) Le32(b, masks ? masks[i] : 0);
    // The four caps words and the trailing reserved word, all zero.
    for (int i = 0; i < 5; ++i) Le32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

} // namespace GlowTests
