// Helpers shared by the readers.
#pragma once

#include <memory>
#include <vector>

#include <IFile.h>
#include <ILogger.h>

// An item held until it is handed to a transfer: released, not deleted, when the load fails.
struct ReleaseItem {
  void operator()(IUnknown* item) const { item->Release(); }
};
template <class Item>
using ItemPtr = std::unique_ptr<Item, ReleaseItem>;

// The largest file a reader takes, and the reader's name for the error entry about a larger one.
struct SizeLimit {
  size_t maxBytes;
  const char* loader;
};

// True when the file's size is known and within the limit; a larger file gets one error entry
// ("<loader>: file of N bytes is above the limit of M bytes!").
bool SizeWithinLimit(IFile* file, const SizeLimit& limit, ILogger* logger);

// The whole file; false for a failing size or read, for an empty file and for one above the limit.
// The size is checked before anything is allocated, and the buffer grows only as the reads deliver
// (an archive entry is inflated chunk by chunk), so a size the data does not back costs no more
// memory than the data that was there.
bool ReadWholeFile(IFile* file, const SizeLimit& limit, ILogger* logger, std::vector<char>* out);
