// CBitmapIO: decoding of the images embedded in effect files (DDS, PNG, PSD, JPEG, JPEG 2000,
// TGA) into 32-bit pixels, bytes R, G, B, A, rows from the top. PNG, JPEG and JPEG 2000 go
// through libpng, libjpeg and OpenJPEG; TGA, PSD and DDS are our own. All input is hostile:
// every decoder checks its lengths and caps the image size before allocating.
#pragma once

#include "engine_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GlowParticles {
namespace CBitmapIO {

class CFile {
public:
    virtual ~CFile() {}
    virtual int Read(void* buffer, int size) = 0;
    virtual int Write(const void* buffer, int size) = 0;
    virtual int GetSize() = 0;
    virtual int Seek(int offset, int origin) = 0;
    virtual int Tell() = 0;
};

// Reads through an engine file; writing is not supported.
class CBitmapFile : public CFile {
public:
    explicit CBitmapFile(Engine::CAbstractFile& file) : m_file(file) {}
    int Read(void* buffer, int size) override { return m_file.Read(buffer, size); }
    int Write(const void*, int) override { return 0; }
    int GetSize() override { return m_file.GetSize(); }
    int Seek(int offset, int origin) override { return m_file.Seek(offset, origin); }
    int Tell() override { return m_file.Tell(); }

private:
    Engine::CAbstractFile& m_file;
};

enum Format { kNone = 0, kJPEG = 1, kJPEG2000 = 2, kTGA = 3, kDDS = 4, kPSD = 5, kPNG = 6 };

// Largest width or height accepted from any image.
constexpr uint32_t kMaxDimension = 4096;

Format Detect(const uint8_t* data, size_t size);

class CImage {
public:
    // Replaces the image with the decoded file from its current position. defaultAlpha is the
    // A of images without alpha; alphaOnly (JPEG and grayscale PNG) writes the values into the
    // A bytes of the pixels already held, when the sizes match; channel picks the JPEG component.
    bool Decode(CFile* file, int defaultAlpha, bool alphaOnly, int channel);
    bool Decode(const uint8_t* data, size_t size, int defaultAlpha, bool alphaOnly, int channel);
    void Clear();
    bool Allocate(uint32_t width, uint32_t height);

    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

struct DecodeRequest {
    const uint8_t* data;
    size_t size;
    int defaultAlpha;
    bool alphaOnly;
    int channel;
};

bool DecodeJPEG(const DecodeRequest& in, CImage& image);
bool DecodePNG(const DecodeRequest& in, CImage& image);
bool DecodeJP2(const DecodeRequest& in, CImage& image);
bool DecodeTGA(const DecodeRequest& in, CImage& image);
bool DecodePSD(const DecodeRequest& in, CImage& image);
bool DecodeDDS(const DecodeRequest& in, CImage& image);

} // namespace CBitmapIO
} // namespace GlowParticles
