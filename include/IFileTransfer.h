// A reader's result: a named list of loaded items, each of one ResourceKind. One owner: the first
// Release destroys it with its items.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IFileTransfer = {0x1F5E429D, 0x9A68, 0x4D9D, {0xA5, 0x76, 0xED, 0xF3, 0x02, 0x69, 0xC2, 0xDA}};

enum ResourceKind : int32_t {
  RESOURCE_KIND_ARCHIVE = 2,
  RESOURCE_KIND_TEXTURE = 3,
  RESOURCE_KIND_MESH = 4,
  RESOURCE_KIND_BITMAP_FONT = 5,
  RESOURCE_KIND_MATERIAL = 6,
  RESOURCE_KIND_VECTOR_IMAGE = 8,
};

// Field order as on 32-bit Windows (44 bytes there).
struct FileTransferItem {
  int32_t kind;
  IUnknown* object;  // owned by the transfer
  int32_t reserved;  // 0 from every reader
  char name[32];
};

struct IFileTransfer : public IUnknown {
  virtual HRESULT GetItems(FileTransferItem** out) = 0;
  virtual HRESULT GetKindCount(ResourceKind kind, int32_t* count) = 0;
  virtual HRESULT GetCount(int32_t* count) = 0;
  virtual HRESULT GetName(char* buffer) = 0;
};
