// The library object, its exports and the exception types.
#include "glow_library.h"

#include "glow_archive.h"
#include "glow_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace GlowParticles {

namespace {

// Duplicates a NUL-terminated string into a malloc block, so each exception owns its text and
// releases it with free. A null input gives null, and so does a failed malloc, which means any
// message text may be null.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(length));
    if (copy) memcpy(copy, text, length);
    return copy;
}

// Reads a whole file from an engine file; archive errors become CGlowException with their text.
std::unique_ptr<CGlowFile> ReadFile(CGlowParticleLibrary* library, Engine::CAbstractFile& file) {
    // The file is held by unique_ptr so that a throw from Read, or from either catch handler
    // below, deletes the partly read file before the exception leaves.
    std::unique_ptr<CGlowFile> glow(new CGlowFile(library));
    try {
        GlowArchive archive(file);
        glow->Read(archive);
    } catch (const Engine::CException& error) {
        // The engine message goes in as a %s argument rather than as the format, so any percent
        // signs in it are printed as they stand.
        throw CGlowException("%s", error.GetMessage());
    } catch (const std::bad_alloc&) {
        // Out-of-memory during Read does not escape as std::bad_alloc; it is routed through
        // ThrowCorrupted instead.
        ThrowCorrupted();
    }
    return glow;
}

} // namespace

// ---- CGlowException ----

CGlowException::CGlowException() : m_text(nullptr) {}
CGlowException::CGlowException(char* text) : m_text(CopyText(text)) {}
CGlowException::CGlowException(const CGlowException& other) : m_text(CopyText(other.m_text)) {}

// Formats in two passes. The first vsnprintf, with a null buffer, runs on a va_list copy and only
// measures the text. The buffer is then allocated at needed + 1 bytes, and the original list
// formats into it. The copy is required because the first pass consumes the list it is given. A
// null format or a negative length leaves m_text null.
CGlowException::CGlowException(const char* format, ...) : m_text(nullptr) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed >= 0) {
        m_text = static_cast<char*>(malloc(static_cast<size_t>(needed) + 1));
        if (m_text) vsnprintf(m_text, static_cast<size_t>(needed) + 1, format, args);
    }
    va_end(args);
}

// The self-assignment guard matters because free would release the very text that is about to be
// copied.
CGlowException& CGlowException::operator=(const CGlowException& other) {
    if (this != &other) {
        free(m_text);
        m_text = CopyText(other.m_text);
    }
    return *this;
}

CGlowException::~CGlowException() {
    free(m_text);
    m_text = nullptr;
}

const char* CGlowException::GetExceptionMessage() const { return m_text; }

namespace GlowGraphics {

CGlowGraphicsException::CGlowGraphicsException(const char* text, int result) : m_text(CopyText(text)), m_result(result) {}
CGlowGraphicsException::CGlowGraphicsException(const CGlowGraphicsException& other)
    : m_text(CopyText(other.m_text)), m_result(other.m_result) {}

CGlowGraphicsException& CGlowGraphicsException::operator=(const CGlowGraphicsException& other) {
    if (this != &other) {
        free(m_text);
        m_text = CopyText(other.m_text);
        m_result = other.m_result;
    }
    return *this;
}

CGlowGraphicsException::~CGlowGraphicsException() { free(m_text); }

} // namespace GlowGraphics

// ---- CGlowParticleLibrary ----

CGlowParticleLibrary::~CGlowParticleLibrary() { delete m_vertexBuffer; }

GlowGraphics::IDevice* CGlowParticleLibrary::Device() const {
    // This is the guard that the loaders and the renderer rely on. Callers use it for its throw as
    // much as for its result.
    if (!m_device) throw CGlowException("No Glow device set: call SetDevice first");
    return m_device;
}

GlowGraphics::IVertexBuffer* CGlowParticleLibrary::ParticleBuffer() const {
    if (!m_vertexBuffer) throw CGlowException("No Glow particles vertex buffer: call SetDevice first");
    return m_vertexBuffer;
}

// Each call enables disk files, stores the device and drops the previous buffer before the null
// check. SetDevice(nullptr) therefore leaves both device and buffer unset. The new buffer holds
// kBatchQuads * 4 = 2048 vertices, which is exactly one render batch of 512 quads.
int CGlowParticleLibrary::SetDevice(GlowGraphics::IDevice* device) {
    Engine::CFile::AllowDiskFiles();
    m_device = device;
    delete m_vertexBuffer; // a second SetDevice replaces the former buffer
    m_vertexBuffer = nullptr;
    if (!device) return 0;
    GlowGraphics::IVertexBuffer* buffer = nullptr;
    int result = device->CreateVertexBuffer(&buffer, kBatchQuads * 4, sizeof(GlowGraphics::GlowParticleVertex),
                                            GlowGraphics::kParticleVertexFormat, 0);
    // On failure m_device stays set but m_vertexBuffer stays null. Device() then succeeds while
    // ParticleBuffer() throws.
    if (result < 0 || !buffer) throw GlowGraphics::CGlowGraphicsException("Can't particles vertex buffer", result);
    m_vertexBuffer = buffer;
    return result;
}

// Only the vertex buffer is released; m_device is kept. A later SetDevice creates a new buffer.
void CGlowParticleLibrary::DestroyDeviceObjects() {
    delete m_vertexBuffer;
    m_vertexBuffer = nullptr;
}

IGlowFile* CGlowParticleLibrary::LoadGlowFile(IGlowFileIO* stream) {
    // Called only for its throw, so that loading fails early when no device is set.
    Device(); // loading creates the mesh vertex buffers
    if (!stream) throw CGlowException("Invalid or corrupted .glow file ");
    Engine::CGlowFileIO file(stream);
    std::unique_ptr<CGlowFile> glow = ReadFile(this, file);
    // The read must consume the stream exactly, so trailing bytes after a valid file also reject
    // it. Ownership passes to the caller only once this check succeeds.
    if (file.Tell() != file.GetSize()) throw CGlowException("Invalid or corrupted .glow file ");
    return glow.release();
}

IGlowFile* CGlowParticleLibrary::LoadGlowFileFromPath(const char* path) {
    Device();
    Engine::CFile file;
    // A null path is printed as empty text in the message.
    if (!file.Open(path)) throw CGlowException("Unable to open .glow file '%s'", path ? path : "");
    std::unique_ptr<CGlowFile> glow = ReadFile(this, file);
    if (file.Tell() != file.GetSize()) throw CGlowException("Invalid or corrupted .glow file '%s'", path);
    return glow.release();
}

} // namespace GlowParticles

// Linux has no version blocks and the library is no separate module, so there is no module
// version to compare with the requested one: every version is accepted.
GlowParticles::IGlowParticleLibrary* CreateParticleLibrary(unsigned /*requestedVersion*/) {
    // Uses nothrow new, so an allocation failure returns null to the caller instead of throwing
    // out of the exported function.
    return new (std::nothrow) GlowParticles::CGlowParticleLibrary();
}

// The library's destructor is marked override, so deleting through the interface pointer runs
// ~CGlowParticleLibrary, which frees the vertex buffer.
void DestroyParticleLibrary(GlowParticles::IGlowParticleLibrary* library) { delete library; }
