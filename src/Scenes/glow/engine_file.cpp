// Engine file family: see engine_file.h.
#include "engine_file.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace GlowParticles {
namespace Engine {

// Formats in two passes. A first vsnprintf on a copy of the argument list measures the text,
// because a va_list can be consumed only once; the second pass writes it. A result of zero or less
// (empty text or a formatting error) gives an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        // Room for the terminating null that vsnprintf writes, trimmed off afterwards. Example:
        // "%d" with 42 gives needed 2, a 3-byte buffer and a 2-character result.
        text.resize(static_cast<size_t>(needed) + 1);
        vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<size_t>(needed));
    }
    va_end(args);
    return text;
}

// Origins are 0 for start, 1 for current and 2 for end, matching CStdioFile::Seek. The size is
// read with Tell at the end, and the old position is then restored.
int CAbstractFile::GetSize() {
    int here = Tell();
    int end = Seek(0, 2);
    end = Tell();
    Seek(here, 0);
    return end;
}

// ---- CStdioFile ----

int CStdioFile::Read(void* buffer, int size) {
    if (size <= 0) return 0;
    return static_cast<int>(fread(buffer, 1, static_cast<size_t>(size), m_stream));
}

int CStdioFile::Write(const void* buffer, int size) {
    if (size <= 0) return 0;
    return static_cast<int>(fwrite(buffer, 1, static_cast<size_t>(size), m_stream));
}

int CStdioFile::Seek(int offset, int origin) {
    // Any origin other than 1 or 2 acts as the start.
    int whence = origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET;
    fseek(m_stream, offset, whence);
    // Returns the position through Tell, so a failed fseek reports the unchanged position.
    return Tell();
}

int CStdioFile::Tell() {
    long position = ftell(m_stream);
    // A failed ftell, which returns -1, or a position beyond int range reports 0.
    return position < 0 || position > std::numeric_limits<int>::max() ? 0 : static_cast<int>(position);
}

int CStdioFile::GetSize() {
    long here = ftell(m_stream);
    fseek(m_stream, 0, SEEK_END);
    long end = ftell(m_stream);
    fseek(m_stream, here, SEEK_SET);
    return end < 0 || end > std::numeric_limits<int>::max() ? 0 : static_cast<int>(end);
}

// ---- CInFile ----

CInFile::CInFile(CAbstractFile* inner, int start, int length) : m_inner(inner), m_start(start) {
    // avail counts the inner bytes after start. Example: inner size 100 and start 40 give 60, so
    // length 80 throws and length -1 takes 60.
    int avail = inner->GetSize() - start;
    if ((length >= 0 && avail < 0) || avail < length)
        throw CException(Format("CInFile : Requested size is invalid (%d < %d)", avail, length));
    m_length = length < 0 ? avail : length;
    // m_position holds absolute inner positions; the results of Seek and Tell subtract m_start.
    m_inner->Seek(start, 0);
    m_position = start;
}

int CInFile::Read(void* buffer, int size) {
    // Computed in long long so start + length cannot overflow int. Reads are cut at the window's
    // end: with start 40, length 60, position 90 and size 50, only 10 bytes are read.
    long long left = static_cast<long long>(m_start) + m_length - m_position;
    if (size <= 0 || left <= 0) return 0;
    int got = m_inner->Read(buffer, static_cast<int>(size < left ? size : left));
    // Only a positive count advances the position, and an error count is returned as 0.
    if (got > 0) m_position += got;
    return got < 0 ? 0 : got;
}

int CInFile::Seek(int offset, int origin) {
    // Origin 0 is relative to the window start and 1 to the current position. Any other origin
    // goes to the window end with the offset ignored. The target is then clamped into the window.
    long long target = origin == 0 ? static_cast<long long>(m_start) + offset
                     : origin == 1 ? static_cast<long long>(m_position) + offset
                                   : static_cast<long long>(m_start) + m_length;
    long long end = static_cast<long long>(m_start) + m_length;
    if (target < m_start) target = m_start;
    if (target > end) target = end;
    m_position = static_cast<int>(target);
    m_inner->Seek(m_position, 0);
    return m_inner->Tell() - m_start;
}

// ---- CMemoryFile ----

CMemoryFile::CMemoryFile(const void* data, int size, bool owns)
    : m_data(static_cast<unsigned char*>(const_cast<void*>(data))), m_size(size < 0 ? 0 : size),
      m_capacity(m_size), m_owns(owns) {}

CMemoryFile::~CMemoryFile() {
    if (m_owns) free(m_data);
}

int CMemoryFile::Read(void* buffer, int size) {
    // A position outside [0, size] (seeks are not clamped) reads nothing.
    if (size <= 0 || m_position < 0 || m_position >= m_size) return 0;
    // Reads the smaller of the request and the bytes left.
    int count = size < m_size - m_position ? size : m_size - m_position;
    memcpy(buffer, m_data + m_position, static_cast<size_t>(count));
    m_position += count;
    return count;
}

int CMemoryFile::Write(const void* buffer, int size) {
    if (size <= 0 || m_position < 0) return 0;
    long long needed = static_cast<long long>(m_position) + size;
    if (needed > std::numeric_limits<int>::max()) return 0;
    // A borrowed block, or an owned one that is too small, is replaced by a new owned block.
    // Capacity starts at the owned capacity or 128 and doubles until it covers needed. Example:
    // writing 300 bytes into an empty file goes 128, 256, 512.
    if (!m_owns || needed > m_capacity) {
        long long capacity = m_owns && m_capacity > 0 ? m_capacity : 128;
        while (capacity < needed) capacity *= 2;
        // If doubling passed int range, exactly needed bytes are allocated instead.
        if (capacity > std::numeric_limits<int>::max()) capacity = needed;
        unsigned char* block = static_cast<unsigned char*>(malloc(static_cast<size_t>(capacity)));
        if (!block) return 0;
        // Existing bytes are carried over. A borrowed block is left to its owner and not freed
        // here.
        if (m_size > 0) memcpy(block, m_data, static_cast<size_t>(m_size));
        if (m_owns) free(m_data);
        m_data = block;
        m_capacity = static_cast<int>(capacity);
        m_owns = true;
    }
    // A write after seeking past the end zero-fills the gap first.
    if (m_position > m_size) memset(m_data + m_size, 0, static_cast<size_t>(m_position - m_size));
    memcpy(m_data + m_position, buffer, static_cast<size_t>(size));
    m_position += size;
    if (m_position > m_size) m_size = m_position;
    return size;
}

int CMemoryFile::Seek(int offset, int origin) {
    // Positions are not clamped. Origin 2 goes to the end and ignores the offset.
    if (origin == 0) m_position = offset;
    else if (origin == 1) m_position = static_cast<int>(static_cast<long long>(m_position) + offset);
    else m_position = m_size;
    return m_position;
}

// ---- CFile ----

bool CFile::s_diskAllowed = false;

bool CFile::Open(const char* path) {
    // Closing first releases any earlier file, so a failed open leaves the object closed.
    Close();
    // Nothing opens until AllowDiskFiles has been called.
    if (!path || !s_diskAllowed) return false;
    // Paths are copied into a 260-character buffer by design; longer ones are refused
    // rather than silently cut to a different file name.
    size_t length = strlen(path);
    if (length > 259) return false;
    std::string native(path, length);
    // Backslashes become forward slashes before fopen.
    for (char& c : native)
        if (c == '\\') c = '/';
    m_stream = fopen(native.c_str(), "rb");
    if (!m_stream) return false;
    // CStdioFile only borrows the stream; Close is what calls fclose.
    m_stdio.reset(new CStdioFile(m_stream));
    try {
        // A window over the whole file (length -1). All reads, seeks and sizes go through it.
        m_window.reset(new CInFile(m_stdio.get(), 0, -1));
    } catch (const CException&) {
        Close();
        return false;
    }
    // The name is kept only once the open has succeeded.
    m_name = path;
    return true;
}

void CFile::Close() {
    // The window is released first, then the stdio wrapper it points into, then the stream they
    // both use.
    m_window.reset();
    m_stdio.reset();
    if (m_stream) fclose(m_stream);
    m_stream = nullptr;
    m_name.clear();
}

} // namespace Engine
} // namespace GlowParticles
