// The input as an archive; every entry it names (up to 16) is checked for existence, opened
// through the zip file system, read in pieces, read again after seeking back, and released.
// The zip file system reads archives from descriptors, so the input goes into one file in memory
// (memfd) made at start, never to disk; a zip file system of its own for each input keeps no
// archive of an earlier one.
#include <minizip/unzip.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "C_ZIP_FileSystem.h"
#include "doubles.h"

namespace {

// minizip's file functions over the input's bytes, for listing its entries without a system call.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t position;
};

voidpf OpenBytes(voidpf opaque, const char*, int) { return opaque; }
uLong ReadBytes(voidpf, voidpf stream, void* out, uLong count) {
  Bytes* b = static_cast<Bytes*>(stream);
  const size_t n = b->position < b->size ? std::min<size_t>(count, b->size - b->position) : 0;
  if (n) std::memcpy(out, b->data + b->position, n);
  b->position += n;
  return static_cast<uLong>(n);
}
uLong WriteBytes(voidpf, voidpf, const void*, uLong) { return 0; }
long TellBytes(voidpf, voidpf stream) { return static_cast<long>(static_cast<Bytes*>(stream)->position); }
long SeekBytes(voidpf, voidpf stream, uLong offset, int origin) {
  Bytes* b = static_cast<Bytes*>(stream);
  const size_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? b->position : origin == ZLIB_FILEFUNC_SEEK_END ? b->size : 0;
  if (offset > b->size - std::min(base, b->size)) return -1;
  b->position = base + offset;
  return 0;
}
int CloseBytes(voidpf, voidpf) { return 0; }
int ErrorBytes(voidpf, voidpf) { return 0; }

std::vector<std::string> EntryNames(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  Bytes bytes{data, size, 0};
  zlib_filefunc_def functions{OpenBytes, ReadBytes, WriteBytes, TellBytes, SeekBytes, CloseBytes, ErrorBytes, &bytes};
  unzFile zip = unzOpen2("input", &functions);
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
  static const int memory = memfd_create("ff_fuzz_zip", 0);
  static const std::string archive = "/proc/self/fd/" + std::to_string(memory);
  static RecordingLogger logger;
  if (memory < 0 || ftruncate(memory, 0) != 0 ||
      pwrite(memory, data, size, 0) != static_cast<ssize_t>(size))
    __builtin_trap();  // the target itself cannot work

  C_ZIP_FileSystem* zip = new C_ZIP_FileSystem(&logger);
  zip->AddRef();
  for (const std::string& name : EntryNames(data, size)) {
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
  zip->Release();
  logger.records.clear();
  return 0;
}
