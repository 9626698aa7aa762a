// The zip file system's open archives by path. An archive is read once and kept while its file on
// disk stays the same (device, inode, size and times); a changed file is read again. The first
// failure of each archive is logged once (ZipFailureLog).
#pragma once

#include <ILogger.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "zip_archive.h"

class ZipArchiveCache {
 public:
  explicit ZipArchiveCache(ILogger* logger);
  // The archive at the path, opened and indexed if need be; null when it cannot be read.
  std::shared_ptr<ZipArchive> Get(const std::string& path);

 private:
  std::shared_ptr<ZipFailureLog> log_;
  std::unordered_map<std::string, std::shared_ptr<ZipArchive>> archives_;
};
