// The readers' size limits: a zip bomb (an archive of a few MB holding an entry of nearly 4 GiB
// that passes deflate's ratio bound) is refused by the kft, kmd and kvg readers from its declared
// size, before anything is allocated or inflated, with one error entry each.
#include <gtest/gtest.h>

#include "C_KFT_FileFormat.h"
#include "C_KMD_FileFormat.h"
#include "C_KVG_FileFormat.h"
#include "C_ZIP_FileSystem.h"
#include "doubles.h"
#include "ff_fixtures.h"

using namespace ff_fixtures;

namespace {

constexpr uint64_t kBombBytes = uint64_t{4095} << 20;

TEST(SizeLimits, AZipBombIsRefusedByEveryReaderFromItsDeclaredSize) {
  TempDir dir;
  ASSERT_TRUE(WriteZipBomb(dir.Path("bomb.zip"), "bomb", kBombBytes));
  EXPECT_LT(ReadFile(dir.Path("bomb.zip")).size(), size_t{6} << 20);
  RecordingLogger logger;
  FakeCore core;
  C_ZIP_FileSystem* zip = new C_ZIP_FileSystem(&logger);
  const struct {
    IFS_Custom_FileFormat* reader;
    const char* message;
  } readers[] = {
      {new C_KFT_FileFormat(&logger, &core),
       "KFT Font Loader: file of 4293918720 bytes is above the limit of 67112460 bytes!"},
      {new C_KMD_FileFormat(&logger), "KMD Loader: file of 4293918720 bytes is above the limit of 67108864 bytes!"},
      {new C_KVG_FileFormat(&logger), "KVG Loader: file of 4293918720 bytes is above the limit of 16777216 bytes!"},
  };
  for (const auto& r : readers) {
    IFile* file = nullptr;
    ASSERT_EQ(zip->Open((dir.Path("bomb.zip") + ";bomb").c_str(), FILE_MODE_READ, &file), S_OK);
    uint32_t size = 0;
    file->GetSize(&size);
    ASSERT_EQ(size, kBombBytes);  // the zip file system itself lets the entry through
    IFileTransfer* transfer = nullptr;
    EXPECT_EQ(r.reader->Load(file, &transfer), E_FAIL) << r.message;
    EXPECT_EQ(transfer, nullptr);
    EXPECT_EQ(logger.records, (std::vector<LogRecord>{{r.message, LOG_ERROR}}));
    logger.records.clear();
    file->Release();
    r.reader->Release();
  }
  delete zip;
}

// At the limit a file is read; one byte more is refused (kvg: 16 MiB, cheap to build).
TEST(SizeLimits, TheLimitItselfIsAllowed) {
  RecordingLogger logger;
  C_KVG_FileFormat* reader = new C_KVG_FileFormat(&logger);
  std::string kvg = KvgBuilder().Header(0).Bytes();
  kvg.resize(size_t{16} << 20, '\0');
  MemoryFile atLimit(kvg, "a.kvg");
  IFileTransfer* transfer = nullptr;
  ASSERT_EQ(reader->Load(&atLimit, &transfer), S_OK);
  transfer->Release();
  MemoryFile above(kvg + '\0', "b.kvg");
  transfer = nullptr;
  EXPECT_EQ(reader->Load(&above, &transfer), E_FAIL);
  EXPECT_EQ(logger.records.size(), 1u);
  reader->Release();
}

}  // namespace
