// Helpers shared by the readers.
#pragma once

#include <memory>
#include <vector>

#include <IFile.h>

// An item held until it is handed to a transfer: released, not deleted, when the load fails.
struct ReleaseItem {
  void operator()(IUnknown* item) const { item->Release(); }
};
template <class Item>
using ItemPtr = std::unique_ptr<Item, ReleaseItem>;

// The whole file with one Read; false for a failing size or read and for an empty file.
bool ReadWholeFile(IFile* file, std::vector<char>* out);
