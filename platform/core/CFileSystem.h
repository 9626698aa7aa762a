// The core's file system. A path "archive;entry" whose archive part has an extension registered
// as an archive file system goes whole to that handler; every other path is a native file
// relative to the working directory, with '\' read as '/'. Load picks the reader registered for
// the extension of the path's last component. Handlers are stored as given, without AddRef or
// Release: the plugin that registered them deletes them in its PluginClose, so the engine
// forgets them (ForgetHandlers) right before that.
#pragma once

#include <IFileSystem.h>

#include <map>
#include <string>

class CLogger;

class CFileSystem : public IFileSystem {
 public:
  // Longest path accepted, in bytes (the platform's PATH_MAX, terminator included).
  static constexpr size_t kMaxPath = 4096;

  explicit CFileSystem(CLogger* logger);
  CFileSystem(const CFileSystem&) = delete;
  CFileSystem& operator=(const CFileSystem&) = delete;

  void ForgetHandlers();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;  // lives with the engine; Release never deletes it
  HRESULT Exists(const char* path) override;
  HRESULT Open(const char* path, IFile** out) override;
  HRESULT Load(const char* path, IFileTransfer** out) override;
  HRESULT RegisterFormat(const char* description, const char* extension, ResourceKind kind, IUnknown* handler) override;

 private:
  bool CheckPath(const char* path, const char* operation);
  IFS_Custom_FileSystem* ArchiveFor(const std::string& path) const;

  CLogger* logger_;
  std::map<std::string, IFS_Custom_FileSystem*> archives_;  // by lower-case extension
  std::map<std::string, IFS_Custom_FileFormat*> readers_;
  int32_t refCount_ = 1;
};
