/*
 * Tests how CFileSystem routes paths. A path whose part before ';' ends in a registered archive
 * extension goes whole to that archive's handler. Any other path is opened natively, and Load
 * opens the file and hands it to the reader registered for the entry's extension. The fakes record
 * every handler call and reference change in a shared Counts, so each test can check order,
 * arguments and that every file made was deleted. The fixture gives each test a fresh temporary
 * folder holding sub/ten.bin and a logger whose records LogCapture collects, so refusals are
 * matched by their log text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CFileSystem.h"
#include "log_capture.h"

namespace {

// One per test, shared by all fakes. liveFiles rises in each FakeFile constructor and falls in its
// destructor, so zero after a call means every file that call made was deleted. The two ref fields
// are AddRef minus Release on the archive and the reader. calls holds handler calls in order as
// text.
struct Counts {
  int liveFiles = 0;
  int archiveRefs = 0;
  int readerRefs = 0;
  std::vector<std::string> calls;
};

// Release deletes the object whatever the count, so exactly one Release ends each file and lowers
// liveFiles. open_ decides what IsOpen and Read answer.
class FakeFile final : public IFile {
 public:
  FakeFile(Counts* counts, bool open) : counts_(counts), open_(open) { ++counts_->liveFiles; }
  ~FakeFile() { --counts_->liveFiles; }
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    delete this;
    return 0;
  }
  HRESULT Read(void*, uint32_t) override { return open_ ? S_OK : E_FAIL; }
  HRESULT Write(const void*, uint32_t) override { return E_FAIL; }
  HRESULT Seek(int32_t, int32_t, uint32_t*) override { return S_OK; }
  HRESULT GetSize(uint32_t* size) override {
    *size = 0;
    return S_OK;
  }
  HRESULT IsOpen() override { return open_ ? S_OK : S_FALSE; }
  HRESULT GetName(char* buffer) override {
    buffer[0] = '\0';
    return S_OK;
  }

 private:
  Counts* counts_;
  bool open_;
};

// QueryInterface answers only IID_IFS_Custom_FileSystem and takes a reference for it, so
// archiveRefs shows how many references the file system still holds.
class FakeArchive final : public IFS_Custom_FileSystem {
 public:
  explicit FakeArchive(Counts* counts) : counts_(counts) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IFS_Custom_FileSystem) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++counts_->archiveRefs); }
  ULONG Release() override { return static_cast<ULONG>(--counts_->archiveRefs); }
  // An entry counts as found when its path contains "present". A file is made either way, closed
  // when not found, with S_FALSE, so a caller that treats S_FALSE as failure must still release
  // it.
  HRESULT Open(const char* path, int32_t mode, IFile** out) override {
    counts_->calls.push_back("Open " + std::string(path) + " " + std::to_string(mode));
    const bool found = std::strstr(path, "present") != nullptr;
    *out = new FakeFile(counts_, found);
    return found ? S_OK : S_FALSE;
  }
  HRESULT Delete(const char*) override { return E_FAIL; }
  HRESULT Exists(const char* path) override {
    counts_->calls.push_back("Exists " + std::string(path));
    return std::strstr(path, "present") ? S_OK : E_FAIL;
  }
  HRESULT Search(const char*, char*, uint32_t) override { return E_FAIL; }

 private:
  Counts* counts_;
};

// An empty load result that deletes itself on Release.
class FakeTransfer final : public IFileTransfer {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    delete this;
    return 0;
  }
  HRESULT GetItems(FileTransferItem** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT GetKindCount(ResourceKind, int32_t* count) override {
    *count = 0;
    return E_FAIL;
  }
  HRESULT GetCount(int32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetName(char* buffer) override {
    buffer[0] = '\0';
    return S_OK;
  }
};

class FakeReader final : public IFS_Custom_FileFormat {
 public:
  explicit FakeReader(Counts* counts) : counts_(counts) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IFS_Custom_FileFormat) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++counts_->readerRefs); }
  ULONG Release() override { return static_cast<ULONG>(--counts_->readerRefs); }
  // Records whether the file handed over is already open, which shows Load opens the entry before
  // calling the reader.
  HRESULT Load(IFile* file, IFileTransfer** out) override {
    counts_->calls.push_back(std::string("Load open=") + (file->IsOpen() == S_OK ? "1" : "0"));
    *out = new FakeTransfer;
    return S_OK;
  }

 private:
  Counts* counts_;
};

class FileSystemTest : public testing::Test {
 protected:
  // Members are built in declaration order, so logger exists before capture and fs take its
  // address, and counts before the fakes. The folder name carries the test name so parallel test
  // processes never share files.
  FileSystemTest() : capture(&logger), fs(&logger), archive(&counts), reader(&counts) {
    dir = testing::TempDir() + "fs_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/sub").c_str(), 0755);
    // Exactly ten bytes, which the size and seek checks below rely on.
    std::ofstream(dir + "/sub/ten.bin", std::ios::binary) << "0123456789";
  }

  CLogger logger;
  LogCapture capture;
  CFileSystem fs;
  Counts counts;
  FakeArchive archive;
  FakeReader reader;
  std::string dir;
};

TEST_F(FileSystemTest, ArchivePathsGoWholeToTheHandlerOfTheArchiveExtension) {
  ASSERT_EQ(fs.RegisterFormat("zip archive", "zip", RESOURCE_KIND_ARCHIVE, &archive), S_OK);
  EXPECT_EQ(counts.archiveRefs, 1);  // taken once, never released

  IFile* file = nullptr;
  // The extension matches whatever its case, and the handler gets the text unchanged, ';' and
  // backslash included, with mode 1.
  EXPECT_EQ(fs.Open("data.ZIP;dir\\present", &file), S_OK);
  ASSERT_NE(file, nullptr);
  file->Release();
  EXPECT_EQ(fs.Exists("data.zip;present"), S_OK);
  EXPECT_LT(fs.Exists("data.zip;missing"), 0);
  EXPECT_EQ(counts.calls, (std::vector<std::string>{"Open data.ZIP;dir\\present 1", "Exists data.zip;present",
                                                    "Exists data.zip;missing"}));
  // Open and Exists leave the count where registration put it, so lookups take no lasting
  // reference.
  EXPECT_EQ(counts.archiveRefs, 1);
}

TEST_F(FileSystemTest, AnUnopenedArchiveEntryIsAFailureAndItsFileIsReleased) {
  ASSERT_EQ(fs.RegisterFormat("zip archive", "zip", RESOURCE_KIND_ARCHIVE, &archive), S_OK);
  IFile* file = reinterpret_cast<IFile*>(&counts);  // must be overwritten
  // The fake answers S_FALSE with a closed file; Open turns that into E_FAIL, clears the pointer
  // and releases the file, so liveFiles returns to 0.
  EXPECT_EQ(fs.Open("t.zip;missing", &file), E_FAIL);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(counts.liveFiles, 0);
}

TEST_F(FileSystemTest, NativeFilesReadWholeOrFailAndSeekFromTheEndCountsBack) {
  IFile* file = nullptr;
  ASSERT_EQ(fs.Open((dir + "\\sub\\ten.bin").c_str(), &file), S_OK);  // '\' is a folder separator
  char buffer[16] = {};
  uint32_t value = 0;
  EXPECT_EQ(file->GetSize(&value), S_OK);
  EXPECT_EQ(value, 10u);
  EXPECT_EQ(file->Read(buffer, 4), S_OK);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(file->Read(buffer, 16), E_FAIL);  // only 6 left
  // The failed read still moved the position to the end, 10.
  EXPECT_EQ(file->Seek(0, FILE_SEEK_CUR, &value), S_OK);
  EXPECT_EQ(value, 10u);
  // An FILE_SEEK_END offset counts back from the end: 10 - 3 = 7.
  EXPECT_EQ(file->Seek(3, FILE_SEEK_END, &value), S_OK);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(file->Seek(-5, FILE_SEEK_SET, &value), S_OK);
  EXPECT_EQ(value, 0u);  // clamped
  EXPECT_EQ(file->Seek(0, 7, &value), E_FAIL);
  EXPECT_EQ(file->Write("x", 1), E_FAIL);
  EXPECT_EQ(file->IsOpen(), S_OK);
  char name[256];
  EXPECT_EQ(file->GetName(name), S_OK);
  // Only the last path component is given back.
  EXPECT_STREQ(name, "ten.bin");
  file->Release();
}

TEST_F(FileSystemTest, ExistsIsTrueOnlyForRegularFiles) {
  EXPECT_EQ(fs.Exists((dir + "/sub/ten.bin").c_str()), S_OK);
  // A folder is refused, with or without a trailing slash, and so are empty and null paths.
  EXPECT_LT(fs.Exists((dir + "/sub").c_str()), 0);
  EXPECT_LT(fs.Exists((dir + "/sub/").c_str()), 0);
  EXPECT_LT(fs.Exists(""), 0);
  EXPECT_LT(fs.Exists(nullptr), 0);
  IFile* file = nullptr;
  EXPECT_LT(fs.Open((dir + "/sub").c_str(), &file), 0);
  EXPECT_EQ(file, nullptr);
  // No archive file system for "zip": the whole text is a native path, which does not exist.
  EXPECT_LT(fs.Open("t.zip;missing", &file), 0);
  EXPECT_EQ(file, nullptr);
}

// The reader is chosen by the extension after ';', "KFT" matching "kft", and the entry itself is
// opened through the zip handler.
TEST_F(FileSystemTest, LoadRunsTheReaderOfTheEntryExtensionOnTheOpenFile) {
  ASSERT_EQ(fs.RegisterFormat("zip archive", "zip", RESOURCE_KIND_ARCHIVE, &archive), S_OK);
  ASSERT_EQ(fs.RegisterFormat("kft font", "kft", RESOURCE_KIND_BITMAP_FONT, &reader), S_OK);
  EXPECT_EQ(counts.readerRefs, 1);
  IFileTransfer* transfer = nullptr;
  EXPECT_EQ(fs.Load("data.zip;present.KFT", &transfer), S_OK);
  ASSERT_NE(transfer, nullptr);
  transfer->Release();
  EXPECT_EQ(counts.liveFiles, 0);  // the opened file was released after the reader ran
  EXPECT_EQ(counts.calls.back(), "Load open=1");

  // Non-null sentinel, to prove each failing Load writes nullptr.
  transfer = reinterpret_cast<IFileTransfer*>(&counts);
  EXPECT_LT(fs.Load("data.zip;missing.kft", &transfer), 0);  // open fails: reader not called
  EXPECT_EQ(transfer, nullptr);
  EXPECT_LT(fs.Load("data.zip;present.kmd", &transfer), 0);  // no reader
  EXPECT_EQ(transfer, nullptr);
  // The refusal is logged once and names the whole path.
  EXPECT_EQ(capture.Containing("no reader registered for \"data.zip;present.kmd\"").size(), 1u);
  EXPECT_EQ(counts.liveFiles, 0);
}

TEST_F(FileSystemTest, RegistrationsAreForgottenWithoutRelease) {
  ASSERT_EQ(fs.RegisterFormat("zip archive", "zip", RESOURCE_KIND_ARCHIVE, &archive), S_OK);
  // Registrations are dropped without Release, so the count stays 1 and "t.zip;present" becomes a
  // native path that never reaches the fake.
  fs.ForgetHandlers();
  EXPECT_EQ(counts.archiveRefs, 1);
  IFile* file = nullptr;
  EXPECT_LT(fs.Open("t.zip;present", &file), 0);
  EXPECT_TRUE(counts.calls.empty());
}

TEST_F(FileSystemTest, BadRegistrationsFailWithALogLine) {
  struct Case {
    const char* extension;
    ResourceKind kind;
    IUnknown* handler;
    const char* message;
  };
  ASSERT_EQ(fs.RegisterFormat("zip archive", "zip", RESOURCE_KIND_ARCHIVE, &archive), S_OK);
  // In order: a duplicate extension, including one differing only in case; an unknown kind;
  // handlers that do not offer the interface the kind needs; empty, null and dot-led extensions;
  // and a null handler.
  const Case cases[] = {
      {"zip", RESOURCE_KIND_ARCHIVE, &archive, "registered already"},
      {"ZIP", RESOURCE_KIND_ARCHIVE, &archive, "registered already"},
      {"kmd", static_cast<ResourceKind>(7), &reader, "unknown resource kind 7"},
      {"kmd", RESOURCE_KIND_MESH, &archive, "does not offer"},
      {"rar", RESOURCE_KIND_ARCHIVE, &reader, "does not offer"},
      {"", RESOURCE_KIND_MESH, &reader, "bad extension"},
      {nullptr, RESOURCE_KIND_MESH, &reader, "bad extension"},
      {".kmd", RESOURCE_KIND_MESH, &reader, "bad extension"},
      {"kmd", RESOURCE_KIND_MESH, nullptr, "missing handler"},
  };
  for (const Case& c : cases) {
    capture.records.clear();
    EXPECT_LT(fs.RegisterFormat("d", c.extension, c.kind, c.handler), 0) << (c.extension ? c.extension : "null");
    ASSERT_EQ(capture.records.size(), 1u);
    EXPECT_NE(capture.records[0].text.find(c.message), std::string::npos) << capture.records[0].text;
  }
  // Unchanged counts show that no refused registration kept a reference.
  EXPECT_EQ(counts.archiveRefs, 1);
  EXPECT_EQ(counts.readerRefs, 0);
}

TEST_F(FileSystemTest, OverLongPathsAreRefusedWithALogLine) {
  ASSERT_EQ(fs.RegisterFormat("zip archive", "zip", RESOURCE_KIND_ARCHIVE, &archive), S_OK);
  // "data.zip;" plus kMaxPath letters is longer than kMaxPath.
  const std::string path = "data.zip;" + std::string(CFileSystem::kMaxPath, 'a');
  IFile* file = nullptr;
  IFileTransfer* transfer = nullptr;
  EXPECT_LT(fs.Open(path.c_str(), &file), 0);
  EXPECT_LT(fs.Exists(path.c_str()), 0);
  EXPECT_LT(fs.Load(path.c_str(), &transfer), 0);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(transfer, nullptr);
  // All three calls refuse before reaching the handler, and each logs one line.
  EXPECT_TRUE(counts.calls.empty());
  EXPECT_EQ(capture.Containing("path longer than").size(), 3u);
}

}  // namespace
