/*
 * Resolves resource paths for the engine. A path of the form "archive;entry" goes to the archive
 * handler registered for the archive's extension; any other path is opened as a native file. Load
 * picks a reader by the entry's extension, opens the file through Open, and returns what the
 * reader produced. Handlers are registered once per lower-case extension and kept as raw interface
 * pointers, until ForgetHandlers drops them without releasing them.
 */
#include "CFileSystem.h"

#include <kvr_win32_host.h>

#include <cstring>

#include "CLogger.h"
#include "CNativeFile.h"

namespace {

// Only ASCII letters are lowered; bytes outside A to Z, cp1251 letters included, are left
// unchanged.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The extension (after the last '.') of the last component of a path, lower case; "" if none.
std::string ExtensionOf(const std::string& path) {
  // Both slash kinds end a component. For example, "Data\\Tex.PNG" gives "png", while "a.b/c"
  // gives "" because the last component has no dot.
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

std::string Slashed(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Backslashes become slashes before the host layer looks the path up.
std::string NativePath(const std::string& path) { return KvrReadablePath(Slashed(path)); }

// An archive path as the archive can open it: "data.zip;x.png" names the data.zip beside the
// executable when the working directory has none; otherwise the path stays as given.
std::string ArchivePath(const std::string& path) {
  // Called only for paths that ArchiveFor matched, so a ';' is present. For example, with the
  // archive found at "/game/data.zip", "data.zip;x.png" becomes "/game/data.zip;x.png".
  const size_t semicolon = path.find(';');
  const std::string archive = Slashed(path.substr(0, semicolon));
  const std::string found = KvrReadablePath(archive);
  return found == archive ? path : found + path.substr(semicolon);
}

// Kinds loaded through a format reader; RESOURCE_KIND_ARCHIVE is the only other kind that
// registration accepts.
bool IsReaderKind(ResourceKind kind) {
  return kind == RESOURCE_KIND_TEXTURE || kind == RESOURCE_KIND_MESH || kind == RESOURCE_KIND_BITMAP_FONT ||
         kind == RESOURCE_KIND_MATERIAL || kind == RESOURCE_KIND_VECTOR_IMAGE;
}

}  // namespace

CFileSystem::CFileSystem(CLogger* logger) : logger_(logger) {}

void CFileSystem::ForgetHandlers() {
  // The stored pointers are dropped without Release.
  archives_.clear();
  readers_.clear();
}

HRESULT CFileSystem::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IFileSystem) return E_NOINTERFACE;
  *out = static_cast<IFileSystem*>(this);
  AddRef();
  return S_OK;
}

ULONG CFileSystem::AddRef() { return static_cast<ULONG>(__atomic_add_fetch(&refCount_, 1, __ATOMIC_SEQ_CST)); }

ULONG CFileSystem::Release() { return static_cast<ULONG>(__atomic_sub_fetch(&refCount_, 1, __ATOMIC_SEQ_CST)); }

bool CFileSystem::CheckPath(const char* path, const char* operation) {
  if (!path || !*path) return false;
  // strnlen reads at most kMaxPath bytes, so the longest accepted path is kMaxPath - 1 bytes; a
  // null or empty path fails without a warning.
  const size_t length = strnlen(path, kMaxPath);
  if (length < kMaxPath) return true;
  logger_->Warning((std::string("File system: ") + operation + ": path longer than " + std::to_string(kMaxPath - 1) +
                    " bytes refused.")
                       .c_str());
  return false;
}

IFS_Custom_FileSystem* CFileSystem::ArchiveFor(const std::string& path) const {
  const size_t semicolon = path.find(';');
  if (semicolon == std::string::npos) return nullptr;
  // The archive is chosen by the extension of the part before the first ';', so "Pack.ZIP;a.png"
  // uses the "zip" handler. A ';' with no matching handler falls through to a native open of the
  // whole path.
  const auto it = archives_.find(ExtensionOf(path.substr(0, semicolon)));
  return it == archives_.end() ? nullptr : it->second;
}

HRESULT CFileSystem::Exists(const char* path) {
  if (!CheckPath(path, "Exists")) return E_FAIL;
  if (IFS_Custom_FileSystem* archive = ArchiveFor(path)) return archive->Exists(ArchivePath(path).c_str());
  IFile* file = CNativeFile::Open(NativePath(path));
  if (!file) return E_FAIL;
  // Existence of a native file is tested by opening it and releasing it straight away.
  file->Release();
  return S_OK;
}

HRESULT CFileSystem::Open(const char* path, IFile** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (!CheckPath(path, "Open")) return E_FAIL;
  if (IFS_Custom_FileSystem* archive = ArchiveFor(path)) {
    IFile* file = nullptr;
    const HRESULT result = archive->Open(ArchivePath(path).c_str(), FILE_MODE_READ, &file);
    // An archive answers a missing entry with S_FALSE and an unopened file: that is a failure.
    if (result != S_OK || !file || file->IsOpen() != S_OK) {
      if (file) file->Release();
      // An S_FALSE answer, or S_OK with no open file, is turned into E_FAIL.
      return FAILED(result) ? result : E_FAIL;
    }
    *out = file;
    return S_OK;
  }
  *out = CNativeFile::Open(NativePath(path));
  return *out ? S_OK : E_FAIL;
}

HRESULT CFileSystem::Load(const char* path, IFileTransfer** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (!CheckPath(path, "Load")) return E_FAIL;
  std::string name = path;
  // The reader follows the entry's extension, so "data.zip;tex.png" uses the "png" reader, while
  // Open still goes through the zip archive.
  if (const size_t semicolon = name.find(';'); semicolon != std::string::npos) name = name.substr(semicolon + 1);
  const auto reader = readers_.find(ExtensionOf(name));
  if (reader == readers_.end()) {
    logger_->Warning((std::string("File system: no reader registered for \"") + path + "\".").c_str());
    return E_FAIL;
  }
  IFile* file = nullptr;
  if (FAILED(Open(path, &file))) return E_FAIL;
  IFileTransfer* transfer = nullptr;
  const HRESULT result = reader->second->Load(file, &transfer);
  // The file reference is released as soon as Load returns, so a reader that needs the file
  // afterwards must hold its own reference.
  file->Release();
  if (FAILED(result)) {
    if (transfer) transfer->Release();
    return result;
  }
  *out = transfer;
  // A reader that reports success but produces no transfer gives E_FAIL.
  return transfer ? result : E_FAIL;
}

HRESULT CFileSystem::RegisterFormat(const char* description, const char* extension, ResourceKind kind,
                                    IUnknown* handler) {
  const std::string what = std::string("File system: cannot register \"") + (description ? description : "") +
                           "\" for \"" + (extension ? extension : "(null)") + "\": ";
  // An extension must be 1 to 32 bytes and free of '.', ';', '/' and '\\', the characters that
  // split paths and extensions.
  if (!extension || !*extension || !handler || std::strlen(extension) > 32 || std::strpbrk(extension, ".;/\\")) {
    logger_->Warning((what + "missing handler or bad extension.").c_str());
    return E_FAIL;
  }
  if (kind != RESOURCE_KIND_ARCHIVE && !IsReaderKind(kind)) {
    logger_->Warning((what + "unknown resource kind " + std::to_string(kind) + ".").c_str());
    return E_FAIL;
  }
  // Keys are lower case, so "PNG" and "png" name the same slot and a second registration of either
  // is refused.
  const std::string key = Lower(extension);
  if ((kind == RESOURCE_KIND_ARCHIVE ? archives_.count(key) : readers_.count(key)) != 0) {
    logger_->Warning((what + "the extension is registered already.").c_str());
    return E_FAIL;
  }
  // The interface is taken once and never released (see the class comment).
  void* view = nullptr;
  const IID& iid = kind == RESOURCE_KIND_ARCHIVE ? IID_IFS_Custom_FileSystem : IID_IFS_Custom_FileFormat;
  // The reference that QueryInterface adds is the one kept in the map.
  if (FAILED(handler->QueryInterface(iid, &view)) || !view) {
    logger_->Warning((what + "the handler does not offer the interface of its kind.").c_str());
    return E_FAIL;
  }
  if (kind == RESOURCE_KIND_ARCHIVE)
    archives_[key] = static_cast<IFS_Custom_FileSystem*>(view);
  else
    readers_[key] = static_cast<IFS_Custom_FileFormat*>(view);
  return S_OK;
}
