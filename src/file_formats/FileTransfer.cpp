/*
 * Keeps the items a reader produced, each with its kind and a counted object, and releases every
 * object when the transfer is destroyed. AddItem takes over the caller's reference even when
 * storing it fails.
 */
#include "FileTransfer.h"

#include <cstring>

FileTransfer::~FileTransfer() {
  for (FileTransferItem& item : items_) {
    if (item.object != nullptr) item.object->Release();
  }
}

HRESULT FileTransfer::GetItems(FileTransferItem** out) {
  if (out == nullptr) return E_POINTER;
  *out = items_.empty() ? nullptr : items_.data();
  // An empty transfer reports E_FAIL with a null pointer.
  return items_.empty() ? E_FAIL : S_OK;
}

HRESULT FileTransfer::GetKindCount(ResourceKind kind, int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  if (items_.empty()) return E_FAIL;
  for (const FileTransferItem& item : items_) {
    if (item.kind == kind) ++*count;
  }
  return S_OK;
}

HRESULT FileTransfer::GetCount(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int32_t>(items_.size());
  return S_OK;
}

HRESULT FileTransfer::GetName(char* buffer) {
  if (buffer == nullptr) return E_POINTER;
  // Copies the name with its terminator, so the caller's buffer must hold name_.size() + 1 bytes.
  std::memcpy(buffer, name_.c_str(), name_.size() + 1);
  return S_OK;
}

void FileTransfer::AddItem(const char* name, ResourceKind kind, IUnknown* object) {
  FileTransferItem item = {};
  item.kind = kind;
  item.object = object;
  item.reserved = 0;
  // strncpy into a zeroed item leaves the last byte 0, so the name is always terminated, and cut
  // if too long.
  if (name != nullptr) std::strncpy(item.name, name, sizeof(item.name) - 1);
  try {
    items_.push_back(item);
  } catch (...) {
    if (object != nullptr) object->Release();
    throw;
  }
}
