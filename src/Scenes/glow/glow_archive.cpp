// Archive reader: see glow_archive.h.
#include "glow_archive.h"

#include <cstring>
#include <vector>

namespace GlowParticles {

void ThrowCorrupted() { throw CGlowException("Invalid or corrupted .glow file "); }

// m_remaining starts as the bytes from the current position to the end, or 0 if there are none. It
// bounds lengths read later, before anything is allocated for them.
GlowArchive::GlowArchive(Engine::CAbstractFile& file) : m_file(file) {
    int here = file.Tell();
    int size = file.GetSize();
    m_remaining = size > here ? static_cast<uint64_t>(size - here) : 0;
}

void GlowArchive::ReadBytes(void* buffer, int count) {
    int got = count > 0 ? m_file.Read(buffer, count) : 0;
    if (got < 0) got = 0;
    // Subtracts what actually arrived, stopping at zero. The count is updated even for a short
    // read, before the throw.
    m_remaining = static_cast<uint64_t>(got) >= m_remaining ? 0 : m_remaining - static_cast<uint64_t>(got);
    if (got != count)
        throw Engine::CException(Engine::Format("Archive serialization error: Cannot read %d bytes, %d readed", count, got));
}

uint8_t GlowArchive::ReadU8() {
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

uint16_t GlowArchive::ReadU16() {
    uint8_t b[2];
    ReadBytes(b, 2);
    // Values are little-endian.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t GlowArchive::ReadU32() {
    uint8_t b[4];
    ReadBytes(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

float GlowArchive::ReadFloat() {
    uint32_t bits = ReadU32();
    float value;
    // memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
    memcpy(&value, &bits, sizeof value);
    return value;
}

std::string GlowArchive::ReadString() {
    // The length prefix is one byte. 255 means a 16-bit length follows, and a 16-bit value of
    // 0xFFFE or more means a 32-bit length follows. Example: bytes 255, 0x00, 0x01 give 256.
    uint32_t length = ReadU8();
    if (length == 255) {
        length = ReadU16();
        if (length >= 0xFFFE) length = ReadU32();
    }
    if (length == 0) return std::string();
    if (length > m_remaining || length > 0x7FFFFFFF) {
        // Never allocate for a length the stream cannot hold: report the short read it would be.
        int got = static_cast<int>(m_remaining > 0x7FFFFFFF ? 0x7FFFFFFF : m_remaining);
        throw Engine::CException(Engine::Format("Archive serialization error: Cannot read %d bytes, %d readed",
                                                static_cast<int>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length), got));
    }
    std::string text(length, '\0');
    ReadBytes(&text[0], static_cast<int>(length));
    return text;
}

void GlowArchive::Skip(uint64_t count) {
    // The whole count is checked up front, then read in chunks of up to 4096 bytes: 10000 is read
    // as 4096, 4096 and 1808.
    if (count > m_remaining) ThrowCorrupted();
    char chunk[4096];
    while (count > 0) {
        int part = static_cast<int>(count < sizeof chunk ? count : sizeof chunk);
        ReadBytes(chunk, part);
        count -= static_cast<uint64_t>(part);
    }
}

uint32_t GlowArchive::ReadCount(uint64_t elementSize) {
    uint32_t count = ReadU32();
    // The product is 64-bit, so a large count cannot wrap. Example: count 0xFFFFFFFF with element
    // size 16 is compared as about 6.9e10 bytes.
    if (static_cast<uint64_t>(count) * elementSize > m_remaining) ThrowCorrupted();
    return count;
}

} // namespace GlowParticles
