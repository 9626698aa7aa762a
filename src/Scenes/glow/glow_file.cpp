// A loaded effect file: device objects (shape textures, mesh bitmaps, mesh vertex buffers)
// and the emitter lookups.
#include "glow_file.h"

#include "bitmap_io.h"
#include "glow_archive.h"
#include "glow_emitter.h"
#include "glow_library.h"

#include <climits>
#include <cstring>

namespace GlowParticles {

using GlowGraphics::CBitmap;
using GlowGraphics::CGlowGraphicsException;

namespace {
// Decodes an embedded image the way the reader is meant to be fed: through a memory file.
bool DecodeImage(const std::vector<uint8_t>& bytes, CBitmapIO::CImage& image) {
    // The embedded bytes are wrapped as an engine file, so the bitmap reader decodes them the same
    // way it decodes any other file.
    Engine::CMemoryFile memory(bytes.data(), static_cast<int>(bytes.size()), false);
    CBitmapIO::CBitmapFile file(memory);
    return image.Decode(&file, 255, false, 0);
}
} // namespace

CGlowFile::CGlowFile(CGlowParticleLibrary* library) : m_library(library) {}

CGlowFile::~CGlowFile() {
    // Templates are destroyed first, while the definitions, meshes and images they refer to are
    // still intact, and before the raw device pointers below are deleted.
    m_templates.clear();
    // Vertex buffers and mesh bitmaps are raw pointers owned here. Entries stay null for meshes
    // without an object and for images that failed to decode, and deleting null does nothing.
    for (auto& mesh : m_meshes) delete mesh->vertexBuffer;
    for (auto& image : m_images) delete image->bitmap;
}

void CGlowFile::CreateDeviceObjects() {
    GlowGraphics::IDevice* device = m_library->Device();
    for (auto& shape : m_shapes) {
        // Shapes that already have a texture are skipped, so a call after DestroyDeviceObjects
        // rebuilds only what is missing. A shape whose bytes do not decode stays without a texture
        // instead of failing the load.
        if (shape->texture) continue;
        CBitmapIO::CImage image;
        if (!DecodeImage(shape->bytes, image)) continue;
        CBitmap* bitmap = nullptr;
        int result = device->CreateBitmap(&bitmap, image.pixels.data(), static_cast<int>(image.width),
                                          static_cast<int>(image.height), 0);
        if (result < 0 || !bitmap) throw CGlowGraphicsException("Can't create shape bitmap", result);
        GlowGraphics::ITexture* texture = nullptr;
        result = device->CreateTexture(&texture, bitmap, 0);
        // The bitmap only carries the pixels into CreateTexture. It is deleted before the result
        // is checked, so a throw on the next line does not leak it.
        delete bitmap;
        if (result < 0 || !texture) throw CGlowGraphicsException("Can't create shape texture", result);
        shape->texture = texture;
    }
    for (auto& meshImage : m_images) {
        CBitmapIO::CImage image;
        if (!DecodeImage(meshImage->bytes, image)) continue;
        // Mesh bitmaps are always rebuilt. The old one is deleted and the pointer cleared first,
        // so a throw below leaves no dangling pointer behind.
        delete meshImage->bitmap;
        meshImage->bitmap = nullptr;
        // The decoded pixels move into the mesh image, so the data handed to CreateBitmap belongs
        // to the file, not to this loop's local image. The width and height are still read from
        // the local image, which the move leaves untouched.
        meshImage->pixels = std::move(image.pixels);
        CBitmap* bitmap = nullptr;
        int result = device->CreateBitmap(&bitmap, meshImage->pixels.data(), static_cast<int>(image.width),
                                          static_cast<int>(image.height), 0);
        if (result < 0 || !bitmap) throw CGlowGraphicsException("Can't create mesh bitmap", result);
        meshImage->bitmap = bitmap;
    }
}

void CGlowFile::DestroyDeviceObjects() {
    // Only shape textures are released; mesh bitmaps and vertex buffers remain until the file is
    // destroyed.
    for (auto& shape : m_shapes) {
        delete shape->texture;
        shape->texture = nullptr;
    }
}

void CGlowFile::RestoreDeviceObjects() {
    for (auto& shape : m_shapes)
        if (shape->texture) shape->texture->Restore();
}

IGlowParticleEmitter* CGlowFile::CreateEmitter(const char* name) {
    IGlowParticleEmitter* found = FindEmitter(name);
    // Unlike FindEmitter, a null or unknown name throws here. The result is a new instance made
    // from the template, not the template itself.
    if (!found) throw CGlowException("Unable to find Glow emitter '%s'", name ? name : "");
    return static_cast<CGlowParticleEmitter*>(found)->CreateInstance();
}

IGlowParticleEmitter* CGlowFile::FindEmitter(const char* name) {
    if (!name) return nullptr;
    // The scan runs in file order, so with duplicate names the first template wins.
    for (auto& emitter : m_templates) {
        const char* own = emitter->GetName();
        if (own && strcmp(own, name) == 0) return emitter.get();
    }
    return nullptr;
}

IGlowParticleEmitter* CGlowFile::GetEmitter(int index) {
    // An out-of-range index yields null instead of throwing.
    if (index < 0 || index >= GetEmitterCount()) return nullptr;
    return m_templates[static_cast<size_t>(index)].get();
}

void CGlowFile::CreateMeshVertexBuffers() {
    using GlowGraphics::GlowMeshVertex;
    for (auto& mesh : m_meshes) {
        const GlowObject* object = mesh->object;
        // A mesh whose object id matched no object gets no vertex buffer.
        if (!object) continue;
        // The vertex buffer takes its texture coordinates from channel 0, one uv face a face.
        size_t faces = object->faces.size() / 3;
        // Channel 0 must provide a uv face for every position face.
        if (object->channels.empty() || object->channels[0].faces.size() / 3 < faces) ThrowCorrupted();
        // This bounds the vertex count of faces × 3 so that its byte size still fits in int, since
        // CreateVertexBuffer takes the count as int.
        if (faces > static_cast<size_t>(INT_MAX / 3 / sizeof(GlowMeshVertex))) ThrowCorrupted();
        GlowGraphics::IDevice* device = m_library->Device();
        GlowGraphics::IVertexBuffer* buffer = nullptr;
        int result = device->CreateVertexBuffer(&buffer, static_cast<int>(faces * 3), sizeof(GlowMeshVertex),
                                                GlowGraphics::kMeshVertexFormat, 0);
        if (result < 0 || !buffer) throw CGlowGraphicsException("Unable to create mesh vertex buffer", result);
        // The mesh owns the buffer before it is locked. A failing lock or unlock below still
        // leaves the buffer to be freed with the file, and a second call replaces it.
        delete mesh->vertexBuffer;
        mesh->vertexBuffer = buffer;
        result = buffer->Lock();
        GlowMeshVertex* out = result < 0 ? nullptr : static_cast<GlowMeshVertex*>(buffer->GetData());
        if (!out) throw CGlowGraphicsException("Can't lock mesh vertex buffer", result);
        const GlowUVChannel& channel = object->channels[0];
        for (size_t f = 0; f < faces; ++f)
            for (size_t k = 0; k < 3; ++k) {
                GlowMeshVertex& v = out[f * 3 + k];
                // These reads stay in range because the reader checked every position and uv index
                // against its count when loading the object. For example, corner k = 1 of face f =
                // 2 writes vertex 7 from faces[7].
                const float* position = &object->positions[object->faces[f * 3 + k] * 3];
                const float* uv = &channel.uvs[channel.faces[f * 3 + k] * 2];
                v.x = position[0];
                v.y = position[1];
                v.z = position[2];
                // Vertex colour is fixed at opaque white.
                v.colour = 0xFFFFFFFF;
                v.u = uv[0];
                v.v = uv[1];
            }
        result = buffer->Unlock();
        if (result < 0) throw CGlowGraphicsException("Can't unlock mesh vertex buffer", result);
    }
}

} // namespace GlowParticles
