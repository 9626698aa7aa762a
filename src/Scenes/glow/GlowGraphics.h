// The drawing contract of the glow particle library: the device the host implements, its
// objects, the bitmap handed over for textures, the vertex formats and the device exception.
// Header only; depends on nothing. The library never draws by itself, only through IDevice.
#pragma once

#include <cstdint>

namespace GlowParticles {
namespace GlowGraphics {

// Vertex formats passed to IDevice::CreateVertexBuffer.
enum : unsigned {
    kParticleVertexFormat = 0x1000D,
    kMeshVertexFormat = 0x10009,
};

#pragma pack(push, 1)
struct GlowParticleVertex {
    float x, y, z, w;
    uint32_t colour;
    float u, v;
};
struct GlowMeshVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
#pragma pack(pop)
static_assert(sizeof(GlowParticleVertex) == 28, "particle vertex is 28 bytes");
static_assert(sizeof(GlowMeshVertex) == 24, "mesh vertex is 24 bytes");

class IDeviceObject {
public:
    virtual int Invalidate() = 0;
    virtual int Restore() = 0;
};

class ITexture : public IDeviceObject {
public:
    virtual ~ITexture() {}
};

class IVertexBuffer : public IDeviceObject {
public:
    virtual int Lock() = 0;
    virtual int Unlock() = 0;
    virtual void* GetData() = 0;
    virtual ~IVertexBuffer() {}
};

class IIndexBuffer : public IDeviceObject {
public:
    virtual int Lock() = 0;
    virtual int Unlock() = 0;
    virtual void* GetData() = 0;
    virtual ~IIndexBuffer() {}
};

// A decoded image handed to the device: 32-bit pixels, bytes R, G, B, A, rows from the top.
// The creator of the bitmap (IDevice::CreateBitmap's caller) owns the pixel block.
class CBitmap {
public:
    virtual ~CBitmap() {}
    void* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_flags = 0;
};

// All results: negative is a failure.
class IDevice {
public:
    virtual int SetRenderMode(int mode, int value) = 0;
    virtual int SetBlendMode(int source, int destination) = 0;
    virtual int CreateVertexBuffer(IVertexBuffer** out, int vertexCount, int stride, unsigned format, int flags) = 0;
    virtual int CreateIndexBuffer(IIndexBuffer** out, int indexCount, int stride, int flags) = 0;
    virtual int CreateTexture(ITexture** out, CBitmap* bitmap, int flags) = 0;
    virtual int CreateBitmap(CBitmap** out, void* pixels, int width, int height, int flags) = 0;
    virtual int SetWorldMatrix(const float matrix[12]) = 0;
    virtual int SetTexture(int stage, ITexture* texture) = 0;
    virtual int DrawQuads(IVertexBuffer* buffer, int firstQuad, int quadCount, int flags) = 0;
    virtual int GetColorOrder() = 0;
    virtual ~IDevice() {}
};

// Thrown when a device operation fails; carries the device's result.
class CGlowGraphicsException {
public:
    CGlowGraphicsException(const char* text, int result);
    CGlowGraphicsException(const CGlowGraphicsException& other);
    CGlowGraphicsException& operator=(const CGlowGraphicsException& other);
    ~CGlowGraphicsException();
    const char* GetExceptionMessage() const { return m_text; }
    int GetResult() const { return m_result; }

private:
    char* m_text;
    int m_result;
};

} // namespace GlowGraphics
} // namespace GlowParticles
