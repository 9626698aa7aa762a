// The input is written as an archive; every entry it names (up to 16) is checked for existence,
// opened through the zip file system, read in pieces, read again after seeking back, and released.
#include <minizip/unzip.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "C_ZIP_FileSystem.h"
#include "doubles.h"

namespace {

std::vector<std::string> EntryNames(const std::string& archive) {
  std::vector<std::string> names;
  unzFile zip = unzOpen(archive.c_str());
  if (zip == nullptr) return names;
  for (int err = unzGoToFirstFile(zip); err == UNZ_OK && names.size() < 16; err = unzGoToNextFile(zip)) {
    char name[300];
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    name[std::min<size_t>(info.size_filename, sizeof(name) - 1)] = '\0';
    names.push_back(name);
  }
  unzClose(zip);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  static const std::string archive = dir.Path("fuzz.zip");
  static RecordingLogger logger;
  static C_ZIP_FileSystem* zip = new C_ZIP_FileSystem(&logger);

  FILE* out = std::fopen(archive.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  for (const std::string& name : EntryNames(archive)) {
    const std::string path = archive + ";" + name;
    zip->Exists(path.c_str());
    IFile* file = nullptr;
    zip->Open(path.c_str(), FILE_MODE_READ, &file);
    if (file == nullptr) continue;
    char buffer[4096];
    uint32_t entrySize = 0;
    file->GetSize(&entrySize);
    for (uint32_t piece : {1u, 100u, 4096u}) {
      for (int i = 0; i < 64 && SUCCEEDED(file->Read(buffer, piece)); ++i) {
      }
      file->Seek(static_cast<int32_t>(entrySize / 2), FILE_SEEK_END, nullptr);
    }
    char fileName[256];
    file->GetName(fileName);
    file->Release();
  }
  logger.records.clear();
  return 0;
}
