// An archive kept open by the zip file system: its descriptor, which the minizip handles of the
// entries opened from it share, a name -> entry index read once from the central directory, and
// the handles of released entries kept for the next ones (minizip scans up to 64 KB of the file's
// end for every handle it opens), so that opening an entry is a lookup. The entries' data are
// read by minizip.
#pragma once

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <ILogger.h>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One error line per archive that cannot be opened and per entry that cannot be read, shared by
// an archive's cache and its files.
struct ZipFailureLog {
  ILogger* logger = nullptr;  // not counted
  std::unordered_set<std::string> reportedArchives;
  std::set<std::pair<std::string, std::string>> reportedEntries;  // (archive, entry)
  // Logs "Cannot open archive "<archive>": <reason>." the first time an archive fails.
  void Report(const std::string& archive, const std::string& reason);
  // Logs "Cannot read entry "<entry>" of archive "<archive>": <reason>." the first time that
  // entry fails; the archive's other entries may read.
  void ReportEntry(const std::string& archive, const std::string& entry, const std::string& reason);
};

// "damaged (minizip error N, what it means)", for the reason of a failure report.
std::string DamagedReason(int minizipError);

class ZipArchive {
 public:
  // Opens the archive and indexes its entries. Null, with the reason for the failure report, when
  // it is missing, not a zip archive or has a damaged directory.
  static std::shared_ptr<ZipArchive> Open(const std::string& path, std::shared_ptr<ZipFailureLog> log,
                                          std::string* failure);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Whether the file at the path is still the one this archive was read from.
  bool SameFileAs(const struct stat& status) const;
  // The entry whose stored name matches `name` (see EntryKey); null when there is none.
  const unz64_file_pos* Find(const char* name, size_t length) const;
  // A minizip handle of its own with the entry current; null (the failure reported) when the
  // archive no longer reads. Give it back with ReturnHandle when done.
  unzFile OpenEntry(const unz64_file_pos& entry, const char* name);
  // Takes back a handle of OpenEntry whose current entry is closed.
  void ReturnHandle(unzFile handle);
  // Reports `entry` as damaged (once per entry, see ZipFailureLog).
  void ReportDamagedEntry(const char* entry, const std::string& what) const;
  uint64_t size() const { return static_cast<uint64_t>(status_.st_size); }

 private:
  ZipArchive(std::string path, int fd, const struct stat& status, std::shared_ptr<ZipFailureLog> log)
      : path_(std::move(path)), fd_(fd), status_(status), log_(std::move(log)) {}

  const std::string path_;
  const int fd_;
  const struct stat status_;
  const std::shared_ptr<ZipFailureLog> log_;
  std::unordered_map<std::string, unz64_file_pos> index_;  // by EntryKey; the first of equal keys
  std::vector<unzFile> idle_;  // handles given back, at most kIdleHandles
  static constexpr size_t kIdleHandles = 4;
};
