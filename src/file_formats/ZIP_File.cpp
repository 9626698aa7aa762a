#include "ZIP_File.h"

#include <algorithm>
#include <cstring>

namespace {

// Deflate cannot expand data by more than about 1032:1; a larger claimed size is a damaged or
// hostile header, and callers allocate by the size.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 1024;
constexpr int kDeflated = 8;
constexpr unsigned kEncryptedFlag = 1;
constexpr char kEndsEarly[] = "damaged (data end before the entry's size)";

}  // namespace

ZIP_File::ZIP_File(const std::string& name, std::shared_ptr<ZipArchive> source) : source_(std::move(source)) {
  if (name.size() > kMaxEntryName) return;  // never looked up; the name stays ""
  std::memcpy(name_, name.c_str(), name.size() + 1);
  if (source_ == nullptr) return;
  const unz64_file_pos* entry = source_->Find(name_, name.size());
  if (entry == nullptr) return;
  archive_ = source_->OpenEntry(*entry, name_);
  if (archive_ == nullptr) return;
  open_ = OpenFoundEntry();
}

ZIP_File::~ZIP_File() {
  CloseEntry();
  if (archive_ != nullptr) source_->ReturnHandle(archive_);
}

bool ZIP_File::Damaged(int minizipError) { return Damaged(DamagedReason(minizipError).c_str()); }

bool ZIP_File::Damaged(const char* what) {
  source_->ReportDamagedEntry(name_, what);
  return false;
}

bool ZIP_File::OpenFoundEntry() {
  unz_file_info64 info;
  char stored[kMaxEntryName + 1];
  int err = unzGetCurrentFileInfo64(archive_, &info, stored, kMaxEntryName, nullptr, 0, nullptr, 0);
  if (err != UNZ_OK) return Damaged(err);
  const size_t storedLength = std::min<uint64_t>(info.size_filename, kMaxEntryName);
  // The index was read from an earlier state of a file rewritten in place: the entry is not there.
  if (EntryKey(stored, storedLength) != EntryKey(name_, std::strlen(name_))) return false;
  stored[storedLength] = '\0';
  std::memcpy(name_, stored, sizeof(name_));

  // Encrypted entries are never decrypted; entries that cannot hold the size they claim are damaged.
  if ((info.flag & kEncryptedFlag) != 0) return false;
  const uint64_t bound = info.compression_method == kDeflated
                             ? info.compressed_size * kMaxDeflateRatio + kDeflateSlack
                             : info.compressed_size;
  if (info.uncompressed_size > UINT32_MAX || info.compressed_size > source_->size() || info.uncompressed_size > bound)
    return Damaged("damaged (sizes beyond its data)");

  if ((err = unzOpenCurrentFile(archive_)) != UNZ_OK) return Damaged(err);
  entryReading_ = true;
  consumed_ = 0;
  size_ = static_cast<uint32_t>(info.uncompressed_size);
  return true;
}

void ZIP_File::CloseEntry() {
  if (entryReading_) unzCloseCurrentFile(archive_);
  entryReading_ = false;
}

// Brings the decompressed stream to the position: skips forward, or reopens the entry to go back.
bool ZIP_File::MoveDataTo(uint32_t position) {
  if (!entryReading_ || position < consumed_) {
    CloseEntry();
    const int err = unzOpenCurrentFile(archive_);
    if (err != UNZ_OK) return Damaged(err);
    entryReading_ = true;
    consumed_ = 0;
  }
  uint8_t scratch[16384];
  while (consumed_ < position) {
    const unsigned chunk = static_cast<unsigned>(std::min<uint32_t>(sizeof(scratch), position - consumed_));
    const int got = unzReadCurrentFile(archive_, scratch, chunk);
    if (got <= 0) {
      CloseEntry();
      return got < 0 ? Damaged(got) : Damaged(kEndsEarly);
    }
    consumed_ += static_cast<uint32_t>(got);
  }
  return true;
}

HRESULT ZIP_File::Read(void* buffer, uint32_t count) {
  if (!open_ || buffer == nullptr || count == 0 || position_ >= size_) return E_FAIL;
  if (!MoveDataTo(position_)) return E_FAIL;

  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t got = 0;
  while (got < count && consumed_ < size_) {
    const unsigned chunk = std::min<uint32_t>(count - got, 1u << 30);
    const int n = unzReadCurrentFile(archive_, out + got, chunk);
    if (n < 0) {
      CloseEntry();
      Damaged(n);
      return E_FAIL;
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
    consumed_ += static_cast<uint32_t>(n);
  }
  // The stream ended before the size the archive gave: the entry is damaged.
  if (got == 0 || (consumed_ < size_ && got < count)) {
    CloseEntry();
    Damaged(kEndsEarly);
    return E_FAIL;
  }
  std::memset(out + got, 0, count - got);
  position_ = count > UINT32_MAX - position_ ? UINT32_MAX : position_ + count;

  if (consumed_ == size_) {
    // Closing the fully read entry is where minizip compares the CRC.
    const int closed = unzCloseCurrentFile(archive_);
    entryReading_ = false;
    if (closed != UNZ_OK) {
      Damaged(closed);
      return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT ZIP_File::Write(const void*, uint32_t) { return E_FAIL; }

// Origin 2 counts the offset back from the end. A position outside 0 .. 2^32-1 is refused.
HRESULT ZIP_File::Seek(int32_t offset, int32_t origin, uint32_t* position) {
  int64_t target = position_;
  switch (origin) {
    case FILE_SEEK_SET: target = offset; break;
    case FILE_SEEK_CUR: target = static_cast<int64_t>(position_) + offset; break;
    case FILE_SEEK_END: target = static_cast<int64_t>(size_) - offset; break;
    default: break;
  }
  if (target < 0 || target > static_cast<int64_t>(UINT32_MAX)) return E_FAIL;
  position_ = static_cast<uint32_t>(target);
  if (position != nullptr) *position = position_;
  return S_OK;
}

HRESULT ZIP_File::GetSize(uint32_t* size) {
  if (size == nullptr) return E_POINTER;
  *size = size_;
  return S_OK;
}

HRESULT ZIP_File::IsOpen() { return open_ ? S_OK : S_FALSE; }

HRESULT ZIP_File::GetName(char* buffer) {
  if (buffer == nullptr) return E_POINTER;
  std::memcpy(buffer, name_, std::strlen(name_) + 1);
  return S_OK;
}
