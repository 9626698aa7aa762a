// JPEG (JFIF) through libjpeg, from memory with a 16384-byte source buffer. The error exit
// jumps back here; what survives the jump is owned by the caller's frame.
#include "bitmap_io.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <memory>

namespace GlowParticles {
namespace CBitmapIO {

namespace {

constexpr size_t kBufferSize = 16384;
// A cap on libjpeg's working memory, set right after the decompressor is created.
constexpr long kMaxMemory = 64L * 1024 * 1024;

struct JpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

struct JpegSource {
    jpeg_source_mgr base;
    const uint8_t* data;
    size_t size;
    size_t pos;
    JOCTET buffer[kBufferSize];
    bool started;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// libjpeg's fatal error exit must not return; it jumps back to the setjmp in DecodeJPEG, which
// then destroys the decompressor.
void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// Warnings and trace messages are dropped.
void OnMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
    size_t count = src->size - src->pos < kBufferSize ? src->size - src->pos : kBufferSize;
    // At the end of the data, input that never supplied a byte is an error. Otherwise a warning is
    // raised and a two-byte end-of-image marker is fed, so a truncated file ends as a partial
    // image.
    if (count == 0) {
        if (!src->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->base.next_input_byte = kEndOfImage;
        src->base.bytes_in_buffer = 2;
        return TRUE;
    }
    memcpy(src->buffer, src->data + src->pos, count);
    src->pos += count;
    src->started = true;
    src->base.next_input_byte = src->buffer;
    src->base.bytes_in_buffer = count;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    // Refills until the skip fits in the buffer; past the end, each refill supplies the two-byte
    // marker, so count still falls to fit.
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        FillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

struct JpegImage {
    std::vector<uint8_t> bytes;
    uint32_t width = 0, height = 0;
    int components = 0;
};

// Runs between setjmp and the jump: holds no object with a destructor of its own.
bool ReadImage(jpeg_decompress_struct* cinfo, JpegImage* out) {
    jpeg_read_header(cinfo, TRUE);
    // The size is checked on the header alone, before any pixel memory is allocated.
    if (cinfo->image_width == 0 || cinfo->image_height == 0 || cinfo->image_width > kMaxDimension ||
        cinfo->image_height > kMaxDimension)
        return false;
    jpeg_start_decompress(cinfo);
    int components = cinfo->output_components;
    // Only grey and three-component output is accepted; other counts fail.
    if (components != 1 && components != 3) return false;
    out->width = cinfo->output_width;
    out->height = cinfo->output_height;
    out->components = components;
    size_t stride = static_cast<size_t>(out->width) * components;
    // The pixel vector belongs to the caller's JpegImage, so its memory is freed by that object's
    // destructor even after a jump.
    out->bytes.resize(stride * out->height);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = out->bytes.data() + stride * cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

bool DecodeJPEG(const DecodeRequest& in, CImage& image) {
    jpeg_decompress_struct cinfo = {};
    JpegError error;
    // The source is on the heap for its 16 KiB buffer; it and decoded are built before setjmp, so
    // a jump leaves them intact.
    std::unique_ptr<JpegSource> source(new JpegSource());
    JpegImage decoded;
    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnError;
    error.base.output_message = OnMessage;
    // Declared volatile so its value is reliable after a longjmp back to setjmp.
    volatile bool ok = false;
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        cinfo.mem->max_memory_to_use = kMaxMemory;
        source->base.init_source = InitSource;
        source->base.fill_input_buffer = FillInput;
        source->base.skip_input_data = SkipInput;
        source->base.resync_to_restart = jpeg_resync_to_restart;
        source->base.term_source = TermSource;
        source->data = in.data;
        source->size = in.size;
        cinfo.src = &source->base;
        ok = ReadImage(&cinfo, &decoded);
    }
    // Runs both on success and after a jump.
    jpeg_destroy_decompress(&cinfo);
    if (!ok) return false;

    size_t count = static_cast<size_t>(decoded.width) * decoded.height;
    int n = decoded.components;
    if (in.alphaOnly) {
        // Alpha-only mode writes into the pixels already held and needs the same size; a mismatch
        // fails.
        if (image.width != decoded.width || image.height != decoded.height) return false;
        // channel picks a component of colour input; an out-of-range channel or grey input uses
        // component 0.
        int c = n == 3 && in.channel >= 0 && in.channel < 3 ? in.channel : 0;
        for (size_t i = 0; i < count; ++i) image.pixels[i * 4 + 3] = decoded.bytes[i * n + c];
        return true;
    }
    if (!image.Allocate(decoded.width, decoded.height)) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = &decoded.bytes[i * n];
        uint8_t* d = &image.pixels[i * 4];
        d[0] = s[0];
        // Grey input is copied to all three colour bytes.
        d[1] = s[n == 3 ? 1 : 0];
        d[2] = s[n == 3 ? 2 : 0];
        d[3] = static_cast<uint8_t>(in.defaultAlpha);
    }
    return true;
}

} // namespace CBitmapIO
} // namespace GlowParticles
