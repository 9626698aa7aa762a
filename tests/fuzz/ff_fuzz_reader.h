// One fuzz input through one reader, as a file in memory; a successful load is released at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <IFileSystem.h>

#include "doubles.h"

inline void LoadThrough(IFS_Custom_FileFormat* reader, const uint8_t* data, size_t size) {
  MemoryFile file(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  IFileTransfer* transfer = nullptr;
  if (SUCCEEDED(reader->Load(&file, &transfer)) && transfer != nullptr) transfer->Release();
}

// The body of a reader's fuzz target: one reader for the whole run, logging into a cleared logger.
template <class Reader>
int FuzzReader(const uint8_t* data, size_t size) {
  static RecordingLogger logger;
  static Reader* reader = new Reader(&logger);
  LoadThrough(reader, data, size);
  logger.records.clear();
  return 0;
}
