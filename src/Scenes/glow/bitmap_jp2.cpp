// JPEG 2000 (JP2 container) through OpenJPEG from a memory stream. Components must share the
// first one's size; samples of any precision or sign are brought to 8 bits.
#include "bitmap_io.h"

#include <cstring>
#include <openjpeg.h>

namespace GlowParticles {
namespace CBitmapIO {

namespace {

// The memory stream handed to OpenJPEG as user data; the callbacks keep pos within 0 to size.
struct Jp2Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user) {
    Jp2Source* src = static_cast<Jp2Source*>(user);
    size_t left = src->size - src->pos;
    // OpenJPEG reads (OPJ_SIZE_T)-1 as the end of the stream.
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    if (count > left) count = left;
    memcpy(buffer, src->data + src->pos, count);
    src->pos += count;
    return count;
}

// Skips are clamped to the buffer ends, and the distance actually moved is returned, negative for
// a backward skip.
OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user) {
    Jp2Source* src = static_cast<Jp2Source*>(user);
    if (count < 0) {
        size_t back = static_cast<size_t>(-count);
        if (back > src->pos) back = src->pos;
        src->pos -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    size_t ahead = static_cast<size_t>(count);
    if (ahead > src->size - src->pos) ahead = src->size - src->pos;
    src->pos += ahead;
    return static_cast<OPJ_OFF_T>(ahead);
}

OPJ_BOOL SeekStream(OPJ_OFF_T offset, void* user) {
    Jp2Source* src = static_cast<Jp2Source*>(user);
    // Seeking exactly to the end is allowed; negative offsets or offsets past the end fail.
    if (offset < 0 || static_cast<uint64_t>(offset) > src->size) return OPJ_FALSE;
    src->pos = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

uint8_t Sample(const opj_image_comp_t& comp, size_t index) {
    int64_t v = comp.data[index];
    // Signed samples are moved up by half their range so the lowest value maps to 0. Precision is
    // then scaled to 8 bits: a 12-bit 4095 becomes 255, and a 4-bit 15 becomes 240.
    if (comp.sgnd) v += int64_t(1) << (comp.prec - 1);
    if (comp.prec > 8) v >>= comp.prec - 8;
    else if (comp.prec < 8) v <<= 8 - comp.prec;
    // Results outside 0 to 255 are clamped.
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool Convert(const opj_image_t* img, int defaultAlpha, CImage& image) {
    if (!img || img->numcomps < 1 || !img->comps) return false;
    const opj_image_comp_t& c0 = img->comps[0];
    if (c0.w == 0 || c0.h == 0 || c0.prec < 1 || c0.prec > 31) return false;
    // Exactly three components give RGB; any other count, including four, uses only the first as
    // grey.
    int used = img->numcomps == 3 ? 3 : 1;
    for (int c = 0; c < used; ++c) {
        const opj_image_comp_t& comp = img->comps[c];
        // Every used component must have data and the first one's size, so subsampled components
        // fail.
        if (!comp.data || comp.w != c0.w || comp.h != c0.h || comp.prec < 1 || comp.prec > 31) return false;
    }
    if (!image.Allocate(c0.w, c0.h)) return false;
    for (size_t i = 0, n = static_cast<size_t>(c0.w) * c0.h; i < n; ++i) {
        uint8_t* d = &image.pixels[i * 4];
        d[0] = Sample(img->comps[0], i);
        d[1] = used == 3 ? Sample(img->comps[1], i) : d[0];
        d[2] = used == 3 ? Sample(img->comps[2], i) : d[0];
        // Alpha is never read from the file; A is always the caller's default.
        d[3] = static_cast<uint8_t>(defaultAlpha);
    }
    return true;
}

} // namespace

bool DecodeJP2(const DecodeRequest& in, CImage& image) {
    Jp2Source source = {in.data, in.size, 0};
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    if (!codec) return false;
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_image_t* img = nullptr;
    bool ok = false;
    if (stream && opj_setup_decoder(codec, &parameters)) {
        opj_stream_set_read_function(stream, ReadStream);
        opj_stream_set_skip_function(stream, SkipStream);
        opj_stream_set_seek_function(stream, SeekStream);
        // No free function is given, because the source lives on this frame.
        opj_stream_set_user_data(stream, &source, nullptr);
        // Gives the decoder the total length, so the stream's end is known.
        opj_stream_set_user_data_length(stream, in.size);
        if (opj_read_header(stream, codec, &img) && img) {
            // Refuse huge images before the decoder allocates their planes.
            uint64_t w = img->x1 > img->x0 ? img->x1 - img->x0 : 0, h = img->y1 > img->y0 ? img->y1 - img->y0 : 0;
            if (w > 0 && h > 0 && w <= kMaxDimension && h <= kMaxDimension && img->numcomps <= 4 &&
                opj_decode(codec, stream, img) && opj_end_decompress(codec, stream))
                ok = Convert(img, in.defaultAlpha, image);
        }
    }
    // Cleanup runs on every path, whichever step failed.
    if (img) opj_image_destroy(img);
    if (stream) opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return ok;
}

} // namespace CBitmapIO
} // namespace GlowParticles
