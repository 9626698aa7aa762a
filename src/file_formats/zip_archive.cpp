/*
 * Opens a zip archive by file descriptor, indexes its central directory once by entry name, and
 * lends minizip handles positioned at an entry. ZipArchive::Open returns no archive, with a
 * reason, when the file cannot be opened, is not a zip, or its directory is damaged. OpenEntry
 * reuses an idle handle when one exists and otherwise opens another on the same descriptor;
 * ReturnHandle keeps up to kIdleHandles for reuse, and the destructor closes them and the
 * descriptor. ZipFailureLog reports each archive, and each archive and entry pair, at most once.
 */
#include "zip_archive.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "plugin_state.h"
#include "zip_archive_io.h"
#include "zip_entry_lookup.h"

void ZipFailureLog::Report(const std::string& archive, const std::string& reason) {
  // insert gives false for an archive already reported, so repeated failures log one line.
  if (!reportedArchives.insert(archive).second) return;
  LogError(logger, ("Cannot open archive \"" + archive + "\": " + reason + ".").c_str());
}

void ZipFailureLog::ReportEntry(const std::string& archive, const std::string& entry, const std::string& reason) {
  if (!reportedEntries.emplace(archive, entry).second) return;
  LogError(logger, ("Cannot read entry \"" + entry + "\" of archive \"" + archive + "\": " + reason + ".").c_str());
}

std::string DamagedReason(int minizipError) {
  const char* meaning = "";
  switch (minizipError) {
    case UNZ_ERRNO: meaning = ", read error"; break;
    case UNZ_BADZIPFILE: meaning = ", bad zip structure"; break;
    case UNZ_CRCERROR: meaning = ", CRC mismatch"; break;
    case Z_DATA_ERROR: meaning = ", bad compressed data"; break;
    case Z_MEM_ERROR: meaning = ", out of memory"; break;
    default: break;
  }
  // UNZ_CRCERROR gives "damaged (minizip error N, CRC mismatch)"; an unlisted code gets its number
  // alone.
  return "damaged (minizip error " + std::to_string(minizipError) + meaning + ")";
}

namespace {

// Reads the central directory into the index; UNZ_OK or the minizip error that stopped it.
int IndexEntries(unzFile archive, std::unordered_map<std::string, unz64_file_pos>* index) {
  unz_global_info64 global;
  int err = unzGetGlobalInfo64(archive, &global);
  // An archive with no entries returns UNZ_OK with an empty index.
  if (err != UNZ_OK || global.number_entry == 0) return err;
  for (err = unzGoToFirstFile(archive); err == UNZ_OK; err = unzGoToNextFile(archive)) {
    unz_file_info64 info;
    char stored[kMaxEntryName];
    err = unzGetCurrentFileInfo64(archive, &info, stored, sizeof stored, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) return err;
    // Names longer than kMaxEntryName are left out, so Find cannot return them.
    if (info.size_filename > kMaxEntryName) continue;
    unz64_file_pos position;
    if ((err = unzGetFilePos64(archive, &position)) != UNZ_OK) return err;
    // Of two entries with the same key, emplace keeps the first.
    index->emplace(EntryKey(stored, info.size_filename), position);
  }
  // Running off the last entry is the normal end of the loop.
  return err == UNZ_END_OF_LIST_OF_FILE ? UNZ_OK : err;
}

}  // namespace

std::shared_ptr<ZipArchive> ZipArchive::Open(const std::string& path, std::shared_ptr<ZipFailureLog> log,
                                             std::string* failure) {
  struct stat status;
  const int fd = OpenArchiveFile(path.c_str(), &status);
  if (fd < 0) {
    *failure = errno == ENOENT || errno == ENOTDIR ? "not found"
               : errno == EISDIR || errno == EINVAL ? "not a zip archive"
                                                    : std::strerror(errno);
    return nullptr;
  }
  // The archive owns the descriptor from here, so the early returns below close it through the
  // destructor.
  std::shared_ptr<ZipArchive> archive(new ZipArchive(path, fd, status, std::move(log)));
  unzFile handle = OpenArchive(fd, archive->size());
  if (handle == nullptr) {
    *failure = "not a zip archive";
    return nullptr;
  }
  const int err = IndexEntries(handle, &archive->index_);
  // The indexing handle is closed, not put on the idle list.
  unzClose(handle);
  if (err != UNZ_OK) {
    *failure = DamagedReason(err);
    return nullptr;
  }
  return archive;
}

ZipArchive::~ZipArchive() {
  for (unzFile handle : idle_) unzClose(handle);
  close(fd_);
}

// Same device, inode and size, and the same modification and change times to the nanosecond.
bool ZipArchive::SameFileAs(const struct stat& s) const {
  return s.st_dev == status_.st_dev && s.st_ino == status_.st_ino && s.st_size == status_.st_size &&
         s.st_mtim.tv_sec == status_.st_mtim.tv_sec && s.st_mtim.tv_nsec == status_.st_mtim.tv_nsec &&
         s.st_ctim.tv_sec == status_.st_ctim.tv_sec && s.st_ctim.tv_nsec == status_.st_ctim.tv_nsec;
}

const unz64_file_pos* ZipArchive::Find(const char* name, size_t length) const {
  // Such names were never indexed, so the lookup is skipped.
  if (length > kMaxEntryName) return nullptr;
  const auto it = index_.find(EntryKey(name, length));
  return it == index_.end() ? nullptr : &it->second;
}

unzFile ZipArchive::OpenEntry(const unz64_file_pos& entry, const char* name) {
  unzFile handle = nullptr;
  if (!idle_.empty()) {
    handle = idle_.back();
    idle_.pop_back();
  } else {
    handle = OpenArchive(fd_, size());
  }
  if (handle == nullptr) {
    log_->Report(path_, "not a zip archive");
    return nullptr;
  }
  // A copy, because unzGoToFilePos64 takes a non-const position.
  unz64_file_pos position = entry;
  const int err = unzGoToFilePos64(handle, &position);
  if (err != UNZ_OK) {
    // A handle that failed to seek is closed rather than returned to the idle list.
    unzClose(handle);
    ReportDamagedEntry(name, DamagedReason(err));
    return nullptr;
  }
  return handle;
}

void ZipArchive::ReturnHandle(unzFile handle) {
  // Beyond kIdleHandles the handle is closed instead of kept.
  if (idle_.size() < kIdleHandles)
    idle_.push_back(handle);
  else
    unzClose(handle);
}

void ZipArchive::ReportDamagedEntry(const char* entry, const std::string& what) const {
  log_->ReportEntry(path_, entry, what);
}
