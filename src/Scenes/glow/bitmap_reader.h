// A bounded cursor over encoded image bytes for our own decoders: every read checks what is
// left and reports a short read instead of reading past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace GlowParticles {
namespace CBitmapIO {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Skip(uint64_t count) {
        if (count > m_size - m_pos) return false;
        m_pos += static_cast<size_t>(count);
        return true;
    }
    bool Bytes(void* out, size_t count) {
        if (count > m_size - m_pos) return false;
        memcpy(out, m_data + m_pos, count);
        m_pos += count;
        return true;
    }
    bool U8(uint8_t& v) { return Bytes(&v, 1); }
    bool Be16(uint16_t& v) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        v = static_cast<uint16_t>(b[0] << 8 | b[1]);
        return true;
    }
    bool Be32(uint32_t& v) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        v = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
        return true;
    }
    bool Le32(uint32_t& v) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        v = static_cast<uint32_t>(b[3]) << 24 | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[0];
        return true;
    }
    // A view of the next count bytes, or null when fewer are left.
    const uint8_t* Take(uint64_t count) {
        if (count > m_size - m_pos) return nullptr;
        const uint8_t* p = m_data + m_pos;
        m_pos += static_cast<size_t>(count);
        return p;
    }
    size_t Left() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace CBitmapIO
} // namespace GlowParticles
