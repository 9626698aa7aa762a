// The library's own small file runtime (namespace Engine): one abstract file and its family
// (host stream, stdio, window, memory, opened disk file) and the exception they throw.
// Depends on the C runtime only; never touches the engine core.
#pragma once

#include "GlowParticles.h"

#include <cstdio>
#include <memory>
#include <string>

namespace GlowParticles {
namespace Engine {

class CException {
public:
    explicit CException(std::string message) : m_message(std::move(message)) {}
    const char* GetMessage() const { return m_message.c_str(); }

private:
    std::string m_message;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CAbstractFile {
public:
    virtual ~CAbstractFile() {}
    virtual int Read(void* buffer, int size) = 0;
    virtual int Write(const void* buffer, int size) = 0;
    virtual int Seek(int offset, int origin) = 0;
    virtual int Tell() = 0;
    // Remembers the position, seeks to the end to learn the size and seeks back.
    virtual int GetSize();
};

// Forwards to the host's stream.
class CGlowFileIO : public CAbstractFile {
public:
    explicit CGlowFileIO(IGlowFileIO* stream) : m_stream(stream) {}
    int Read(void* buffer, int size) override { return m_stream->Read(buffer, size); }
    int Write(const void* buffer, int size) override { return m_stream->Write(buffer, size); }
    int Seek(int offset, int origin) override { return m_stream->Seek(offset, origin); }
    int Tell() override { return m_stream->Tell(); }

private:
    IGlowFileIO* m_stream;
};

// A stdio stream that its owner closes.
class CStdioFile : public CAbstractFile {
public:
    explicit CStdioFile(FILE* stream) : m_stream(stream) {}
    int Read(void* buffer, int size) override;
    int Write(const void* buffer, int size) override;
    int Seek(int offset, int origin) override;
    int Tell() override;
    int GetSize() override;

private:
    FILE* m_stream;
};

// A window [start, start + length) of an inner file.
class CInFile : public CAbstractFile {
public:
    // A negative length means up to the end of the inner file.
    CInFile(CAbstractFile* inner, int start, int length);
    int Read(void* buffer, int size) override;
    int Write(const void* buffer, int size) override { return m_inner->Write(buffer, size); }
    int Seek(int offset, int origin) override;
    int Tell() override { return m_inner->Tell() - m_start; }

private:
    CAbstractFile* m_inner;
    int m_start;
    int m_length;
    int m_position;
};

// Bytes in memory. A borrowed block is copied into an owned one before the first write.
class CMemoryFile : public CAbstractFile {
public:
    CMemoryFile() {}
    CMemoryFile(const void* data, int size, bool owns);
    ~CMemoryFile() override;
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;
    int Read(void* buffer, int size) override;
    int Write(const void* buffer, int size) override;
    int Seek(int offset, int origin) override;
    int Tell() override { return m_position; }
    int GetSize() override { return m_size; }
    int GetCapacity() const { return m_capacity; }

private:
    unsigned char* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    int m_position = 0;
    bool m_owns = false;
};

// A file opened by path through the library's file system: disk files only (no pack is ever
// registered), allowed once a device has been set.
class CFile : public CAbstractFile {
public:
    CFile() {}
    ~CFile() override { Close(); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    bool Open(const char* path);
    void Close();
    int Read(void* buffer, int size) override { return m_window ? m_window->Read(buffer, size) : 0; }
    int Write(const void*, int) override { return 0; }
    int Seek(int offset, int origin) override { return m_window ? m_window->Seek(offset, origin) : 0; }
    int Tell() override { return m_window ? m_window->Tell() : 0; }
    int GetSize() override { return m_window ? m_window->GetSize() : 0; }
    const std::string& GetName() const { return m_name; }

    static void AllowDiskFiles() { s_diskAllowed = true; }

private:
    FILE* m_stream = nullptr;
    std::unique_ptr<CStdioFile> m_stdio;
    std::unique_ptr<CInFile> m_window;
    std::string m_name;
    static bool s_diskAllowed;
};

} // namespace Engine
} // namespace GlowParticles
