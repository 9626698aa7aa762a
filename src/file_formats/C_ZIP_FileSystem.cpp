/*
 * Serves read-only opens of zip entries. Each path is split into an archive and an entry, and the
 * archive is looked up in a cache that keeps it open. Write, append, delete and search requests
 * are refused with a logged error. The reference count is a plain integer, not changed atomically.
 */
#include "C_ZIP_FileSystem.h"

#include <new>

#include "ZIP_File.h"
#include "archive_path.h"
#include "counted_object.h"
#include "plugin_state.h"

C_ZIP_FileSystem::~C_ZIP_FileSystem() { ForgetHandler(PluginState().zip, this); }

HRESULT C_ZIP_FileSystem::QueryInterface(REFIID iid, void** out) {
  const HRESULT hr = SelectOwnInterface<IFS_Custom_FileSystem>(this, iid, IID_IFS_Custom_FileSystem, out);
  if (hr == S_OK) AddRef();
  return hr;
}

ULONG C_ZIP_FileSystem::AddRef() { return ++refCount_; }

ULONG C_ZIP_FileSystem::Release() {
  // The object deletes itself when the count drops to 0.
  const int32_t count = --refCount_;
  if (count == 0) {
    delete this;
    return 0;
  }
  return count;
}

HRESULT C_ZIP_FileSystem::Open(const char* path, int32_t mode, IFile** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if ((mode & (FILE_MODE_WRITE | FILE_MODE_APPEND)) != 0) {
    LogError(logger_, "Writing to ZIP archives not supported.");
    return E_FAIL;
  }
  // The entry stored under the whole path, as Exists finds it; failing that, the one named by
  // the path's last '\\'-separated component (a folder's path to an entry at the root).
  const ArchivePath parts = SplitArchivePath(path);
  std::shared_ptr<ZipArchive> archive = archives_.Get(parts.archive);
  std::string name = parts.entry;
  if (archive == nullptr || archive->Find(name.c_str(), name.size()) == nullptr) {
    const size_t slash = name.rfind('\\');
    if (slash != std::string::npos) name.erase(0, slash + 1);
  }
  // An over-long name gets no archive, so the ZIP_File is built but never opened.
  if (name.size() > kMaxEntryName) archive = nullptr;
  ZIP_File* file = new (std::nothrow) ZIP_File(name, std::move(archive));
  if (file == nullptr) return E_OUTOFMEMORY;
  *out = file;
  // The file is handed out even when it is not open: the call then returns S_FALSE, but *out is
  // set either way.
  return file->IsOpen();
}

HRESULT C_ZIP_FileSystem::Delete(const char*) {
  LogError(logger_, "Deleting files in ZIP archive is not supported.");
  return E_FAIL;
}

HRESULT C_ZIP_FileSystem::Exists(const char* path) {
  const ArchivePath parts = SplitArchivePath(path);
  // An empty entry part, as for a bare archive path, never exists.
  if (parts.entry.empty()) return E_FAIL;
  const std::shared_ptr<ZipArchive> archive = archives_.Get(parts.archive);
  return archive != nullptr && archive->Find(parts.entry.c_str(), parts.entry.size()) != nullptr ? S_OK : E_FAIL;
}

HRESULT C_ZIP_FileSystem::Search(const char*, char*, uint32_t) {
  LogError(logger_, "Searching in ZIP archives not supported.");
  return E_FAIL;
}
