// libzip as the peer of opens by name, behind a header of its own: minizip's include folder (which
// the core's file system brings in) holds a zip.h of its own that would hide libzip's.
#pragma once

#include <string>

class LibzipArchive {
 public:
  explicit LibzipArchive(const std::string& path);
  ~LibzipArchive();
  LibzipArchive(const LibzipArchive&) = delete;
  LibzipArchive& operator=(const LibzipArchive&) = delete;
  bool Ok() const { return zip_ != nullptr; }
  // Finds the entry by its exact name (libzip's hash of the directory) and opens it; false when
  // it is not there or does not open.
  bool Open(const std::string& name);

 private:
  struct zip* zip_ = nullptr;
};
