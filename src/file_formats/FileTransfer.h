// A reader's result: a named list of loaded items. One owner; destroying it releases every item.
#pragma once

#include <string>
#include <vector>

#include <IFileTransfer.h>

#include "counted_object.h"

class FileTransfer : public SingleOwnerObject<IFileTransfer, IID_IFileTransfer> {
 public:
  FileTransfer() = default;

  HRESULT GetItems(FileTransferItem** out) override;
  HRESULT GetKindCount(ResourceKind kind, int32_t* count) override;
  HRESULT GetCount(int32_t* count) override;
  HRESULT GetName(char* buffer) override;

  void SetName(const char* name) { name_ = name != nullptr ? name : ""; }
  // Appends {kind, object, 0, name}; the transfer takes over the caller's reference, and
  // releases the object when it cannot be added.
  void AddItem(const char* name, ResourceKind kind, IUnknown* object);

 private:
  ~FileTransfer() override;

  std::vector<FileTransferItem> items_;
  std::string name_;
};
