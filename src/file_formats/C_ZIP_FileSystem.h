// The read-only zip file system: opens the entries of zip archives as files. Archives stay open
// with an index of their entries (ZipArchiveCache), so an open is a lookup. Its count is plain and
// starts at 0; a Release that brings it back to 0 deletes it, PluginClose deletes it otherwise.
#pragma once

#include <IFileSystem.h>
#include <ILogger.h>

#include "zip_archive_cache.h"

class C_ZIP_FileSystem : public IFS_Custom_FileSystem {
 public:
  explicit C_ZIP_FileSystem(ILogger* logger) : logger_(logger), archives_(logger) {}
  virtual ~C_ZIP_FileSystem();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Open(const char* path, int32_t mode, IFile** out) override;
  HRESULT Delete(const char* path) override;
  HRESULT Exists(const char* path) override;
  HRESULT Search(const char* pattern, char* result, uint32_t size) override;

 private:
  ILogger* logger_;  // not counted
  int32_t refCount_ = 0;
  ZipArchiveCache archives_;
};
