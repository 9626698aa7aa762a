// A file of the native file system opened for reading, as IFile. Read fails unless it delivers
// every requested byte; Seek from the end counts back (size - offset), as archive entries do.
#pragma once

#include <IFile.h>

#include <cstdio>
#include <string>

class CNativeFile final : public IFile {
 public:
  // Null when the path does not name a readable regular file.
  static CNativeFile* Open(const std::string& path);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Read(void* buffer, uint32_t count) override;
  HRESULT Write(const void* buffer, uint32_t count) override;
  HRESULT Seek(int32_t offset, int32_t origin, uint32_t* position) override;
  HRESULT GetSize(uint32_t* size) override;
  HRESULT IsOpen() override;
  HRESULT GetName(char* buffer) override;

 private:
  CNativeFile(FILE* file, uint32_t size, const std::string& name);
  ~CNativeFile();

  FILE* file_;
  uint32_t size_;
  uint32_t position_ = 0;
  char name_[256];
  int32_t refCount_ = 1;
};
