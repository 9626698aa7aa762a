#include "zip_entry_lookup.h"

#include <cstring>

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(const char* stored, size_t storedLength, const char* name, size_t nameLength) {
  if (storedLength != nameLength) return false;
  for (size_t i = 0; i < storedLength; ++i) {
    if (UpperAscii(stored[i]) != UpperAscii(name[i])) return false;
  }
  return true;
}

}  // namespace

bool LocateEntry(unzFile archive, const char* name) {
  if (archive == nullptr || name == nullptr) return false;
  const size_t nameLength = std::strlen(name);
  if (nameLength > kMaxEntryName) return false;
  // Each step moves forward through the central directory, so the walk ends with it.
  for (int err = unzGoToFirstFile(archive); err == UNZ_OK; err = unzGoToNextFile(archive)) {
    unz_file_info64 info;
    char stored[kMaxEntryName + 1];
    if (unzGetCurrentFileInfo64(archive, &info, stored, kMaxEntryName, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return false;
    }
    if (info.size_filename > kMaxEntryName) continue;
    if (SameName(stored, info.size_filename, name, nameLength)) return true;
  }
  return false;
}
