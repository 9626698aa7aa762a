// Recording device: see recording_device.h.
#include "recording_device.h"

#include <algorithm>
#include <cstring>

namespace GlowTools {

using namespace GlowParticles::GlowGraphics;

// The texture removes itself from its device's list and counts the deletion. Once the device has
// detached it, it does neither.
RecordingDevice::Texture::~Texture() {
    if (!device) return;
    auto& list = device->textures;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    ++device->texturesDeleted;
}

RecordingDevice::Buffer::~Buffer() {
    if (!device) return;
    auto& list = device->buffers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    ++device->buffersDeleted;
}

// A nonzero failLock is returned as the error and leaves locked unchanged, so tests can force lock
// failures.
int RecordingDevice::Buffer::Lock() {
    if (device && device->failLock) return device->failLock;
    locked = true;
    return 0;
}

int RecordingDevice::Buffer::Unlock() {
    if (device && device->failUnlock) return device->failUnlock;
    locked = false;
    return 0;
}

// Clearing the back-pointers keeps the later Buffer and Texture destructors from touching this
// device.
RecordingDevice::~RecordingDevice() {
    // Objects the library still holds outlive the device in some tests: detach them.
    for (Buffer* b : buffers) b->device = nullptr;
    for (Texture* t : textures) t->device = nullptr;
}

// Calls are logged only while recordCalls is set; the counters and draws are kept either way.
void RecordingDevice::Call(std::string text) {
    if (recordCalls) calls.push_back(std::move(text));
}

int RecordingDevice::SetRenderMode(int mode, int value) {
    Call("SetRenderMode " + std::to_string(mode) + " " + std::to_string(value));
    return 0;
}

// The blend pair is remembered and stamped onto each later draw.
int RecordingDevice::SetBlendMode(int source, int destination) {
    Call("SetBlendMode " + std::to_string(source) + " " + std::to_string(destination));
    m_blendSource = source;
    m_blendDestination = destination;
    return 0;
}

// *out is cleared first, so a forced failure leaves it null and changes no counter. The buffer
// starts as vertexCount*stride zero bytes.
int RecordingDevice::CreateVertexBuffer(IVertexBuffer** out, int vertexCount, int stride, unsigned format, int) {
    Call("CreateVertexBuffer " + std::to_string(vertexCount) + " " + std::to_string(stride) + " " + std::to_string(format));
    *out = nullptr;
    if (failCreateVertexBuffer) return failCreateVertexBuffer;
    Buffer* b = new Buffer;
    b->device = this;
    b->vertexCount = vertexCount;
    b->stride = stride;
    b->format = format;
    b->data.assign(static_cast<size_t>(vertexCount) * stride, 0);
    buffers.push_back(b);
    ++buffersCreated;
    *out = b;
    return 0;
}

// Index buffers are never provided: this always returns -1 with a null result.
int RecordingDevice::CreateIndexBuffer(IIndexBuffer** out, int, int, int) {
    *out = nullptr;
    return -1;
}

// Copies width*height*4 bytes from the bitmap's pixels, so those pixels must be RGBA at least that
// long.
int RecordingDevice::CreateTexture(ITexture** out, CBitmap* bitmap, int) {
    Call("CreateTexture " + std::to_string(bitmap->m_width) + "x" + std::to_string(bitmap->m_height));
    *out = nullptr;
    if (failCreateTexture) return failCreateTexture;
    Texture* t = new Texture;
    t->device = this;
    t->width = bitmap->m_width;
    t->height = bitmap->m_height;
    const uint8_t* p = static_cast<const uint8_t*>(bitmap->m_pixels);
    t->pixels.assign(p, p + static_cast<size_t>(t->width) * t->height * 4);
    textures.push_back(t);
    ++texturesCreated;
    *out = t;
    return 0;
}

// The bitmap keeps the caller's pixel pointer, not a copy, and is only counted, not listed.
int RecordingDevice::CreateBitmap(CBitmap** out, void* pixels, int width, int height, int flags) {
    Call("CreateBitmap " + std::to_string(width) + "x" + std::to_string(height));
    *out = nullptr;
    if (failCreateBitmap) return failCreateBitmap;
    CBitmap* b = new CBitmap;
    b->m_pixels = pixels;
    b->m_width = width;
    b->m_height = height;
    b->m_flags = flags;
    ++bitmapsCreated;
    *out = b;
    return 0;
}

int RecordingDevice::SetWorldMatrix(const float*) {
    Call("SetWorldMatrix");
    return 0;
}

// The texture is remembered and recorded with each later draw.
int RecordingDevice::SetTexture(int stage, ITexture* texture) {
    Call("SetTexture " + std::to_string(stage) + (texture ? " texture" : " null"));
    m_texture = texture;
    return 0;
}

// Vertices are copied only when keepVertices is set, the stride equals the vertex size and the
// range fits. With vertexCount 400, first quad 90 and 10 quads use vertices up to 400 and are
// kept; 91 and 10 are not.
int RecordingDevice::DrawQuads(IVertexBuffer* buffer, int firstQuad, int quadCount, int) {
    Call("DrawQuads " + std::to_string(firstQuad) + " " + std::to_string(quadCount));
    Draw draw{quadCount, m_blendSource, m_blendDestination, m_texture, {}};
    Buffer* b = static_cast<Buffer*>(buffer);
    if (keepVertices && b && b->stride == static_cast<int>(sizeof(GlowParticleVertex)) &&
        (firstQuad + quadCount) * 4 <= b->vertexCount) {
        draw.vertices.resize(static_cast<size_t>(quadCount) * 4);
        memcpy(draw.vertices.data(), b->data.data() + static_cast<size_t>(firstQuad) * 4 * b->stride,
               draw.vertices.size() * sizeof(GlowParticleVertex));
    }
    draws.push_back(std::move(draw));
    return 0;
}

// Only draws that kept vertices contribute, so the result can hold fewer than QuadCount()*4
// vertices.
std::vector<GlowParticleVertex> RecordingDevice::Quads() const {
    std::vector<GlowParticleVertex> all;
    for (const Draw& d : draws) all.insert(all.end(), d.vertices.begin(), d.vertices.end());
    return all;
}

// Sums the quad count of every draw, whether or not its vertices were kept.
int RecordingDevice::QuadCount() const {
    int n = 0;
    for (const Draw& d : draws) n += d.quads;
    return n;
}

} // namespace GlowTools
