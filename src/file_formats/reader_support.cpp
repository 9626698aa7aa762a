/*
 * Checks a file's reported size against a reader's limit and reads the whole file in chunks of at
 * most kReadChunk bytes, growing the buffer only as far as each read needs.
 */
#include "reader_support.h"

#include <algorithm>
#include <cstdio>

#include "plugin_state.h"

namespace {

constexpr size_t kReadChunk = size_t{1} << 20;

}  // namespace

bool SizeWithinLimit(IFile* file, const SizeLimit& limit, ILogger* logger) {
  uint32_t size = 0;
  if (FAILED(file->GetSize(&size))) return false;
  if (size <= limit.maxBytes) return true;
  char text[160];
  std::snprintf(text, sizeof text, "%s: file of %u bytes is above the limit of %zu bytes!", limit.loader, size,
                limit.maxBytes);
  LogError(logger, text);
  return false;
}

bool ReadWholeFile(IFile* file, const SizeLimit& limit, ILogger* logger, std::vector<char>* out) {
  uint32_t size = 0;
  // The size is asked again because SizeWithinLimit does not hand it back; an empty file fails.
  if (!SizeWithinLimit(file, limit, logger) || FAILED(file->GetSize(&size)) || size == 0) return false;
  out->clear();
  while (out->size() < size) {
    const size_t done = out->size(), chunk = std::min<size_t>(kReadChunk, size - done);
    out->resize(done + chunk);
    // A 2.5 MiB file is read as 1 MiB, 1 MiB, then 0.5 MiB.
    if (FAILED(file->Read(out->data() + done, static_cast<uint32_t>(chunk)))) return false;
  }
  return true;
}
