#include "GlowFileIO.h"

#include <algorithm>
#include <climits>

#include "../module.h"

namespace GlowParticles {

GlowFileIO::GlowFileIO(const char* path) {
  if (FAILED(KVR_Scenes::FsOpen(path, &file_)) || file_ == nullptr) {
    KVR_Scenes::ReleaseAndClear(file_);
    return;
  }
  // Reads are clamped to this size, never to what the file answers for a read past its end.
  if (FAILED(file_->GetSize(&size_))) size_ = 0;
  size_ = std::min<uint32_t>(size_, INT_MAX);
}

GlowFileIO::~GlowFileIO() { KVR_Scenes::ReleaseAndClear(file_); }

int GlowFileIO::Read(void* buffer, int size) {
  if (file_ == nullptr || buffer == nullptr || size <= 0 || position_ >= size_) return 0;
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(size), size_ - position_);
  if (FAILED(file_->Read(buffer, count))) return 0;
  position_ += count;
  return static_cast<int>(count);
}

int GlowFileIO::Write(const void* buffer, int size) {
  if (file_ == nullptr || buffer == nullptr || size <= 0) return 0;
  return FAILED(file_->Write(buffer, static_cast<uint32_t>(size))) ? 0 : size;
}

int GlowFileIO::Seek(int offset, int origin) {
  int64_t base = 0;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = position_; break;
    case 2: base = size_; break;
    default: return static_cast<int>(position_);
  }
  const uint32_t target = static_cast<uint32_t>(std::clamp<int64_t>(base + offset, 0, size_));
  // The file gets the absolute position: its own origin conventions then play no part.
  uint32_t moved = 0;
  if (file_ == nullptr || target == position_) return static_cast<int>(position_);
  if (SUCCEEDED(file_->Seek(static_cast<int32_t>(target), FILE_SEEK_SET, &moved))) position_ = target;
  return static_cast<int>(position_);
}

int GlowFileIO::Tell() { return static_cast<int>(position_); }

}  // namespace GlowParticles
