// The core's file system, and the two kinds of handler a plugin registers with it: an archive
// file system (kind RESOURCE_KIND_ARCHIVE) that opens ArchivePath entries ("data.zip;cursor.png"),
// and a reader that loads a file into an IFileTransfer.
#pragma once

#include <IFile.h>
#include <IFileTransfer.h>

inline constexpr IID IID_IFileSystem = {0x2E4D5A61, 0x8C7B, 0x4F0E, {0x9A, 0x13, 0x6B, 0x52, 0xC8, 0x0D, 0x7E, 0x41}};
inline constexpr IID IID_IFS_Custom_FileSystem = {0xF0B5EA3A, 0x697E, 0x4715, {0xA8, 0x84, 0x0E, 0x29, 0x7F, 0x24, 0xAA, 0x44}};
inline constexpr IID IID_IFS_Custom_FileFormat = {0x45B4C4B1, 0xD76D, 0x4A57, {0x9A, 0xF4, 0x27, 0xA8, 0x79, 0xDF, 0x1B, 0x5C}};

// Open modes: bits 1 and 2 mean writing.
enum FileOpenMode : int32_t { FILE_MODE_READ = 1, FILE_MODE_WRITE = 2, FILE_MODE_APPEND = 4 };

struct IFileSystem : public IUnknown {
  virtual HRESULT Exists(const char* path) = 0;                       // >= 0 when present
  virtual HRESULT Open(const char* path, IFile** out) = 0;            // < 0 or null: failure
  virtual HRESULT Load(const char* path, IFileTransfer** out) = 0;    // through the reader for the extension
  virtual HRESULT RegisterFormat(const char* description, const char* extension, ResourceKind kind,
                                 IUnknown* handler) = 0;             // extension without the dot
};

struct IFS_Custom_FileSystem : public IUnknown {
  virtual HRESULT Open(const char* path, int32_t mode, IFile** out) = 0;
  virtual HRESULT Delete(const char* path) = 0;
  virtual HRESULT Exists(const char* path) = 0;
  virtual HRESULT Search(const char* pattern, char* result, uint32_t size) = 0;
};

struct IFS_Custom_FileFormat : public IUnknown {
  virtual HRESULT Load(IFile* file, IFileTransfer** out) = 0;
  virtual ~IFS_Custom_FileFormat() = default;
};
