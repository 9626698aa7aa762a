// One entry of a zip archive, open for reading through a minizip handle of its own on the shared
// archive. One owner: the first Release closes the entry and the handle and frees the file. Seek
// only moves the position; the next Read decompresses from there (forward by skipping, backward by
// reopening the entry). Damaged data fail the read and are reported once per entry.
#pragma once

#include <minizip/unzip.h>

#include <IFile.h>

#include <memory>
#include <string>

#include "counted_object.h"
#include "zip_archive.h"
#include "zip_entry_lookup.h"

class ZIP_File : public SingleOwnerObject<IFile, IID_IFile> {
 public:
  // Looks the name up in the archive (null: the archive could not be read, the file stays unopened).
  ZIP_File(const std::string& name, std::shared_ptr<ZipArchive> source);

  HRESULT Read(void* buffer, uint32_t count) override;
  HRESULT Write(const void* buffer, uint32_t count) override;
  HRESULT Seek(int32_t offset, int32_t origin, uint32_t* position) override;
  HRESULT GetSize(uint32_t* size) override;
  HRESULT IsOpen() override;
  HRESULT GetName(char* buffer) override;

 private:
  ~ZIP_File() override;
  bool OpenFoundEntry();
  bool MoveDataTo(uint32_t position);
  void CloseEntry();
  bool Damaged(int minizipError);
  bool Damaged(const char* what);

  std::shared_ptr<ZipArchive> source_;
  unzFile archive_ = nullptr;
  bool open_ = false;         // the entry was found and can be read
  bool entryReading_ = false; // minizip has the entry open; consumed_ counts its bytes
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  uint32_t consumed_ = 0;     // bytes of the entry decompressed so far
  char name_[kMaxEntryName + 1] = "";
};
