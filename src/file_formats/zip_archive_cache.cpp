/*
 * Keeps one opened archive per path and hands it out while stat shows the same file; a changed or
 * vanished file is dropped and opened again.
 */
#include "zip_archive_cache.h"

#include <sys/stat.h>

ZipArchiveCache::ZipArchiveCache(ILogger* logger) : log_(std::make_shared<ZipFailureLog>()) {
  log_->logger = logger;
}

std::shared_ptr<ZipArchive> ZipArchiveCache::Get(const std::string& path) {
  const auto it = archives_.find(path);
  if (it != archives_.end()) {
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && it->second->SameFileAs(status)) return it->second;
    archives_.erase(it);  // files still open keep the old one
  }
  std::string failure;
  // A failure is not kept: the next Get tries the path again, and the shared log keeps it to one
  // line.
  std::shared_ptr<ZipArchive> archive = ZipArchive::Open(path, log_, &failure);
  if (archive == nullptr) {
    log_->Report(path, failure);
    return nullptr;
  }
  archives_.emplace(path, archive);
  return archive;
}
