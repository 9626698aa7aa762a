/*
 * Wraps a read-only libzip archive, kept open across calls, so a benchmark can find entries by
 * exact name and open them.
 */
#include "libzip_peer.h"

#include <zip.h>

LibzipArchive::LibzipArchive(const std::string& path) {
  int error = 0;
  // If the open fails, zip_ stays null, Ok() reports false and the error code is dropped.
  zip_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
}

LibzipArchive::~LibzipArchive() {
  if (zip_ != nullptr) zip_discard(zip_);
}

bool LibzipArchive::Open(const std::string& name) {
  const zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
  zip_file_t* file = index < 0 ? nullptr : zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) return false;
  zip_fclose(file);
  return true;
}
