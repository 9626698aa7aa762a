/*
 * Wraps a stdio stream opened read-only as a reference-counted IFile. The object keeps its own
 * position and size: Seek only moves position_, and each Read first moves the stream there, so the
 * stream's offset never matters between calls. Releasing the last reference closes the stream.
 */
#include "CNativeFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

CNativeFile* CNativeFile::Open(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  struct stat info;
  // Directories open on Linux too; only regular files count, and IFile sizes are 32-bit.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 0xFFFFFFFFll) {
    std::fclose(file);
    return nullptr;
  }
  // The name kept is the last path component, cut to 255 bytes by the constructor: "data/a.pak"
  // gives "a.pak".
  const size_t slash = path.find_last_of('/');
  return new CNativeFile(file, static_cast<uint32_t>(info.st_size),
                         slash == std::string::npos ? path : path.substr(slash + 1));
}

CNativeFile::CNativeFile(FILE* file, uint32_t size, const std::string& name) : file_(file), size_(size) {
  const size_t length = std::min<size_t>(name.size(), sizeof(name_) - 1);
  std::memcpy(name_, name.data(), length);
  name_[length] = '\0';
}

CNativeFile::~CNativeFile() { std::fclose(file_); }

HRESULT CNativeFile::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IFile) return E_NOINTERFACE;
  *out = static_cast<IFile*>(this);
  AddRef();
  return S_OK;
}

ULONG CNativeFile::AddRef() { return static_cast<ULONG>(++refCount_); }

ULONG CNativeFile::Release() {
  const int32_t count = --refCount_;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT CNativeFile::Read(void* buffer, uint32_t count) {
  if (count == 0) return S_OK;
  if (!buffer) return E_FAIL;
  // A short read still advances the position by the bytes it got, so a retry continues where it
  // stopped.
  if (std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0) return E_FAIL;
  const size_t got = std::fread(buffer, 1, count, file_);
  position_ += static_cast<uint32_t>(got);
  return got == count ? S_OK : E_FAIL;
}

// Writing is never supported; the stream was opened "rb".
HRESULT CNativeFile::Write(const void*, uint32_t) { return E_FAIL; }

HRESULT CNativeFile::Seek(int32_t offset, int32_t origin, uint32_t* position) {
  int64_t target;
  switch (origin) {
    case FILE_SEEK_SET: target = offset; break;
    case FILE_SEEK_CUR: target = static_cast<int64_t>(position_) + offset; break;
    case FILE_SEEK_END: target = static_cast<int64_t>(size_) - offset; break;
    default: return E_FAIL;
  }
  // The target is clamped into 0..size, not refused: with a size of 100, an end offset of 10 lands
  // at 90 and a current offset of -200 at 0.
  position_ = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, size_));
  if (position) *position = position_;
  return S_OK;
}

HRESULT CNativeFile::GetSize(uint32_t* size) {
  if (!size) return E_FAIL;
  *size = size_;
  return S_OK;
}

HRESULT CNativeFile::IsOpen() { return S_OK; }

HRESULT CNativeFile::GetName(char* buffer) {
  if (!buffer) return E_FAIL;
  // The terminator is copied too, so the caller's buffer needs room for up to 256 bytes.
  std::memcpy(buffer, name_, std::strlen(name_) + 1);
  return S_OK;
}
