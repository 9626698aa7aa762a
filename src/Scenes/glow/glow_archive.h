// The archive reader through which effect files are read: fixed-width little-endian fields,
// the archive string, and skipping by reading (the host stream may not seek reliably).
// It tracks the bytes left so that counts and lengths read from the file can be checked
// before anything is allocated for them.
#pragma once

#include "engine_file.h"

#include <cstdint>
#include <string>

namespace GlowParticles {

class GlowArchive {
public:
    explicit GlowArchive(Engine::CAbstractFile& file);

    // Throws Engine::CException "Archive serialization error: ..." on a short read.
    void ReadBytes(void* buffer, int count);
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    float ReadFloat();
    std::string ReadString();
    void Skip(uint64_t count);

    // A count read from the file whose elements take at least elementSize bytes each must fit
    // in what is left; otherwise the file is corrupt.
    uint32_t ReadCount(uint64_t elementSize);
    uint64_t Remaining() const { return m_remaining; }

private:
    Engine::CAbstractFile& m_file;
    uint64_t m_remaining;
};

// The text every structural fault of an effect file is reported with.
[[noreturn]] void ThrowCorrupted();

} // namespace GlowParticles
