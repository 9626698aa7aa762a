// An IGlowFileIO over bytes in memory, the way the tests and tools hand files to the library.
#pragma once

#include "GlowParticles.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace GlowTools {

// A read-only stream: Write accepts nothing and returns 0.
class MemoryStream : public GlowParticles::IGlowFileIO {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    // Copies the smaller of the request and what remains. With 10 bytes at position 8, a request
    // for 4 returns 2. A non-positive size or the end of the data returns 0.
    int Read(void* buffer, int size) override {
        if (size <= 0 || m_pos >= m_bytes.size()) return 0;
        size_t n = static_cast<size_t>(size) < m_bytes.size() - m_pos ? static_cast<size_t>(size) : m_bytes.size() - m_pos;
        memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<int>(n);
    }
    int Write(const void*, int) override { return 0; }
    // Origin 0 counts from the start, 1 from the current position, anything else from the end. The
    // target is clamped to [0, size] without error, and the new position is returned.
    int Seek(int offset, int origin) override {
        long long base = origin == 0 ? 0 : origin == 1 ? static_cast<long long>(m_pos) : static_cast<long long>(m_bytes.size());
        long long target = base + offset;
        if (target < 0) target = 0;
        if (target > static_cast<long long>(m_bytes.size())) target = static_cast<long long>(m_bytes.size());
        m_pos = static_cast<size_t>(target);
        return static_cast<int>(m_pos);
    }
    int Tell() override { return static_cast<int>(m_pos); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

} // namespace GlowTools
