// Hostile input smoke test: every truncated prefix and a fixed series of mutations of each fixture
// go through the readers and the zip file system. Each must fail or succeed cleanly; the sanitizer
// build turns any out-of-bounds read, leak or undefined behaviour into a failure.
#include <gtest/gtest.h>

#include "C_KFT_FileFormat.h"
#include "C_KMD_FileFormat.h"
#include "C_KVG_FileFormat.h"
#include "C_ZIP_FileSystem.h"
#include "doubles.h"
#include "ff_fixtures.h"

using namespace ff_fixtures;

namespace {

// A fixed generator, so that a failing mutation is the same on every run.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : state_(seed) {}
  std::string Mutate(const std::string& input) {
    std::string out = input;
    const uint32_t edits = 1 + Next() % 4;
    for (uint32_t e = 0; e < edits && !out.empty(); ++e) {
      const size_t at = Next() % out.size();
      switch (Next() % 5) {
        case 0: out[at] = static_cast<char>(Next()); break;
        case 1: out[at] = static_cast<char>(out[at] ^ (1 << (Next() % 8))); break;
        case 2: out.erase(at, 1 + Next() % 8); break;
        case 3: out.insert(at, 1 + Next() % 4, static_cast<char>(Next())); break;
        default: {  // a boundary value over four bytes
          const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000};
          const uint32_t v = values[Next() % 6];
          for (size_t i = 0; i < 4 && at + i < out.size(); ++i) out[at + i] = static_cast<char>(v >> (8 * i));
        }
      }
    }
    return out;
  }

 private:
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t state_;
};

void LoadOnce(IFS_Custom_FileFormat* reader, const std::string& bytes) {
  MemoryFile file(bytes, "mutated");
  IFileTransfer* transfer = nullptr;
  const HRESULT hr = reader->Load(&file, &transfer);
  if (SUCCEEDED(hr)) {
    ASSERT_NE(transfer, nullptr);
    transfer->Release();
  } else {
    ASSERT_EQ(transfer, nullptr);
  }
}

void Hammer(IFS_Custom_FileFormat* reader, const std::string& sample, uint32_t mutations) {
  for (size_t length = 0; length <= sample.size(); ++length) LoadOnce(reader, sample.substr(0, length));
  Mutator mutator(0x9E3779B9u ^ static_cast<uint32_t>(sample.size()));
  for (uint32_t i = 0; i < mutations; ++i) LoadOnce(reader, mutator.Mutate(sample));
}

TEST(Mutation, Readers) {
  RecordingLogger logger;
  StubRenderer renderer(S_OK);
  FakeCore core;
  core.renderer = &renderer;
  C_KMD_FileFormat* kmd = new C_KMD_FileFormat(&logger);
  C_KFT_FileFormat* kft = new C_KFT_FileFormat(&logger, &core);
  C_KVG_FileFormat* kvg = new C_KVG_FileFormat(&logger);
  for (const auto& [name, bytes] : ReaderSamples()) {
    SCOPED_TRACE(name);
    const std::string extension = name.substr(name.rfind('.') + 1);
    IFS_Custom_FileFormat* reader = kvg;
    if (extension == "kmd") reader = kmd;
    if (extension == "kft") reader = kft;
    Hammer(reader, bytes, 10000);
  }
  kmd->Release();
  kft->Release();
  kvg->Release();
}

// Opens every entry the mutated archive still names and reads it forwards and after seeking back.
TEST(Mutation, ZipArchives) {
  TempDir dir;
  const std::string path = dir.Path("m.zip");
  std::vector<ZipEntry> entries;
  for (const auto& [name, bytes] : ReaderSamples()) entries.push_back({name, bytes, true});
  entries.push_back({"stored.txt", "a stored entry of some length", false});
  ASSERT_TRUE(WriteZip(path, entries));
  const std::string sample = ReadFile(path);

  RecordingLogger logger;
  C_ZIP_FileSystem* zip = new C_ZIP_FileSystem(&logger);
  const auto readAll = [&](const std::string& bytes) {
    ASSERT_TRUE(WriteFile(path, bytes));
    for (const ZipEntry& entry : entries) {
      const std::string entryPath = path + ";" + entry.name;
      zip->Exists(entryPath.c_str());
      IFile* file = nullptr;
      zip->Open(entryPath.c_str(), FILE_MODE_READ, &file);
      ASSERT_NE(file, nullptr);
      char buffer[700];
      for (int pass = 0; pass < 2; ++pass) {
        for (int chunk = 0; chunk < 16 && SUCCEEDED(file->Read(buffer, sizeof(buffer))); ++chunk) {
        }
        file->Seek(3, FILE_SEEK_SET, nullptr);
      }
      file->Release();
    }
  };
  for (size_t length = 0; length <= sample.size(); ++length) readAll(sample.substr(0, length));
  Mutator mutator(12345);
  for (int i = 0; i < 2000; ++i) readAll(mutator.Mutate(sample));
  delete zip;
}

}  // namespace
