// One entry of a zip archive, open for reading. One owner: the first Release closes the entry and
// the archive and frees the file. Seek only moves the position; the next Read decompresses from
// there (forward by skipping, backward by reopening the entry).
#pragma once

#include <minizip/unzip.h>

#include <IFile.h>

#include "counted_object.h"
#include "zip_entry_lookup.h"

class ZIP_File : public SingleOwnerObject<IFile, IID_IFile> {
 public:
  // path is an ArchivePath; the entry is looked up by the last '\'-separated component.
  explicit ZIP_File(const char* path);

  HRESULT Read(void* buffer, uint32_t count) override;
  HRESULT Write(const void* buffer, uint32_t count) override;
  HRESULT Seek(int32_t offset, int32_t origin, uint32_t* position) override;
  HRESULT GetSize(uint32_t* size) override;
  HRESULT IsOpen() override;
  HRESULT GetName(char* buffer) override;

 private:
  ~ZIP_File() override;
  bool OpenFoundEntry(uint64_t archiveSize);
  bool MoveDataTo(uint32_t position);
  void CloseEntry();

  unzFile archive_ = nullptr;
  bool open_ = false;         // the entry was found and can be read
  bool entryReading_ = false; // minizip has the entry open; consumed_ counts its bytes
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  uint32_t consumed_ = 0;     // bytes of the entry decompressed so far
  char name_[kMaxEntryName + 1] = "";
};
