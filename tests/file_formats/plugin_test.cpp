// The plugin as the core loads it: dlopen, the exports in the core's order, a fake core.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include <ICommonPlugin.h>
#include <IFBitmapFont.h>

#include "doubles.h"
#include "ff_fixtures.h"

using namespace ff_fixtures;

namespace {

// Expected value of the id field in the plugin's information record.
constexpr GUID kPluginId = {0x550D766F, 0x1E4C, 0x452B, {0x81, 0x13, 0xEE, 0xBA, 0xDB, 0xF0, 0xE0, 0x78}};

// Loads the plugin library once per process and looks up its four exports for each test. The fake
// core hands out the recording file system unless a test clears it.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never closed: the plugin's event system is a singleton that lives as long as the library.
    static void* const library = dlopen(KVR_FF_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    // dlerror gives the loader's reason when the library cannot be opened.
    ASSERT_NE(library, nullptr) << dlerror();
    // Export names are looked up exactly as the library spells them.
    info = reinterpret_cast<PluginInfomationFunc>(dlsym(library, "PluginInfomation"));
    create = reinterpret_cast<PluginCreateFunc>(dlsym(library, "PluginCreate"));
    postInit = reinterpret_cast<PluginPostInitFunc>(dlsym(library, "PluginPostInit"));
    close = reinterpret_cast<PluginCloseFunc>(dlsym(library, "PluginClose"));
    ASSERT_TRUE(info && create && postInit && close);
    core.fileSystem = &fileSystem;
  }
  // PluginCreate, GetEventSystem, SetCore, SetLogger and PluginPostInit, as the core calls them.
  ICommonPlugin* Start(bool withLogger = true) {
    void* out = nullptr;
    EXPECT_EQ(create(&out), S_OK);
    ICommonPlugin* plugin = static_cast<ICommonPlugin*>(out);
    IEventSystem* events = nullptr;
    EXPECT_EQ(plugin->GetEventSystem(&events), S_OK);
    EXPECT_NE(events, nullptr);
    EXPECT_EQ(plugin->SetCore(static_cast<ICore*>(&core)), S_OK);
    if (withLogger) {
      EXPECT_EQ(plugin->SetLogger(static_cast<ILogger*>(&logger)), S_OK);
    }
    // Returns 0 in every test here.
    EXPECT_EQ(postInit(), 0);
    return plugin;
  }

  // The core drops its handler references before PluginClose.
  void Stop() {
    fileSystem.ReleaseHandlers();
    close();
    // After close, each fake holds only its own reference, so the plugin has released every one it
    // took.
    EXPECT_EQ(core.refs, 1);
    EXPECT_EQ(logger.refs, 1);
    EXPECT_EQ(fileSystem.refs, 1);
  }

  // Returns the handler of the first registration with this extension, or null; it adds no
  // reference.
  IUnknown* Handler(const char* extension) {
    for (const Registration& r : fileSystem.registrations) {
      if (r.extension == extension) return r.handler;
    }
    return nullptr;
  }

  PluginInfomationFunc info = nullptr;
  PluginCreateFunc create = nullptr;
  PluginPostInitFunc postInit = nullptr;
  PluginCloseFunc close = nullptr;
  RecordingLogger logger;
  RecordingFileSystem fileSystem;
  FakeCore core;
};

TEST_F(PluginTest, InformationRecord) {
  PluginInfo record;
  std::memset(&record, 0, sizeof(record));
  // Fills the caller's record and returns the same pointer.
  EXPECT_EQ(info(&record), &record);
  EXPECT_EQ(record.kind, PLUGIN_KIND_FILE_FORMATS);
  EXPECT_STREQ(record.name, "KVR_FileFormats");
  EXPECT_STREQ(record.vendor, "Tallowmere");
  EXPECT_STREQ(record.version, "0.25");
  EXPECT_STREQ(record.description, "This plugin provides support for standard KVR file formats.");
  EXPECT_EQ(record.id, kPluginId);
}

TEST_F(PluginTest, RegistersFourHandlersInOrderAndLeavesNothingAfterClose) {
  ICommonPlugin* plugin = Start();
  ASSERT_EQ(fileSystem.registrations.size(), 4u);
  const struct {
    const char* description;
    const char* extension;
    ResourceKind kind;
    const IID& iid;
  } expected[] = {
      {"kmd mesh files (1.0, 1.1 and 2.0)", "kmd", RESOURCE_KIND_MESH, IID_IFS_Custom_FileFormat},
      {"kft bitmap 2D font files (1.0)", "kft", RESOURCE_KIND_BITMAP_FONT, IID_IFS_Custom_FileFormat},
      {"kvg vector images (1.0 bin or txt)", "kvg", RESOURCE_KIND_VECTOR_IMAGE, IID_IFS_Custom_FileFormat},
      {"zip file archives (compatible with PKZip 2.04g, WinZip, InfoZip tools and compatible)", "zip",
       RESOURCE_KIND_ARCHIVE, IID_IFS_Custom_FileSystem},
  };
  for (size_t i = 0; i < 4; ++i) {
    const Registration& r = fileSystem.registrations[i];
    EXPECT_EQ(r.description, expected[i].description);
    EXPECT_EQ(r.extension, expected[i].extension);
    EXPECT_EQ(r.kind, expected[i].kind);
    void* out = nullptr;
    // Each handler answers for its own interface with its own pointer. The reference
    // QueryInterface adds is dropped right after.
    EXPECT_EQ(r.handler->QueryInterface(expected[i].iid, &out), S_OK);
    EXPECT_EQ(out, r.handler);
    r.handler->Release();
  }
  EXPECT_TRUE(logger.records.empty());
  // Each fake holds its own reference plus one kept by the running plugin.
  EXPECT_EQ(core.refs, 2);
  EXPECT_EQ(logger.refs, 2);
  EXPECT_EQ(fileSystem.refs, 2);

  // The main object's Release neither counts down nor frees.
  const ULONG count = plugin->Release();
  EXPECT_EQ(plugin->Release(), count);
  void* same = nullptr;
  EXPECT_EQ(plugin->QueryInterface(IID_ICommonPlugin, &same), S_OK);
  EXPECT_EQ(same, plugin);
  // An interface the plugin lacks gives E_NOINTERFACE and nulls the out pointer.
  EXPECT_EQ(plugin->QueryInterface(IID_ICore, &same), E_NOINTERFACE);
  EXPECT_EQ(same, nullptr);
  Stop();
}

// A refused kvg registration logs one error line, and zip is still registered after it.
TEST_F(PluginTest, ARefusedFormatLogsOneLineAndTheRestStayRegistered) {
  fileSystem.refuse = "kvg";
  Start();
  EXPECT_EQ(logger.records,
            (std::vector<LogRecord>{{"KVR_FileFormats: failure to register file format kvg", LOG_ERROR}}));
  ASSERT_EQ(fileSystem.registrations.size(), 3u);
  EXPECT_EQ(fileSystem.registrations[0].extension, "kmd");
  EXPECT_EQ(fileSystem.registrations[1].extension, "kft");
  EXPECT_EQ(fileSystem.registrations[2].extension, "zip");
  Stop();
}

// Without a file system the plugin registers nothing and logs one error. Stop's reference checks
// still hold.
TEST_F(PluginTest, NoFileSystemMeansNothingRegistered) {
  core.fileSystem = nullptr;
  Start();
  EXPECT_EQ(logger.records, (std::vector<LogRecord>{{"KVR_FileFormats: failure to get file system", LOG_ERROR}}));
  Stop();
}

// With no logger and a refused kft format, the zip handler still works. Opening an archive entry
// for writing fails with E_FAIL.
TEST_F(PluginTest, WorksWithoutALogger) {
  fileSystem.refuse = "kft";
  Start(false);
  IFS_Custom_FileSystem* zip = static_cast<IFS_Custom_FileSystem*>(Handler("zip"));
  ASSERT_NE(zip, nullptr);
  IFile* file = nullptr;
  EXPECT_EQ(zip->Open("t.zip;a", FILE_MODE_WRITE, &file), E_FAIL);
  Stop();
}

TEST_F(PluginTest, RegisteredHandlersOpenArchivesAndLoadFonts) {
  StubRenderer renderer(S_OK);
  core.renderer = &renderer;
  Start();
  TempDir dir;
  const uint8_t v1[4] = {1, 0, 0, 0};
  ASSERT_TRUE(WriteZip(dir.Path("t.zip"), {{"cursor.png", "not a png", true}, {"f.kft", Kft(8, 8, v1), true}}));

  IFS_Custom_FileSystem* zip = static_cast<IFS_Custom_FileSystem*>(Handler("zip"));
  IFile* file = nullptr;
  // The archive holds "cursor.png", so this open succeeds with the name in different case.
  ASSERT_EQ(zip->Open((dir.Path("t.zip") + ";Cursor.PNG").c_str(), FILE_MODE_READ, &file), S_OK);
  file->Release();

  ASSERT_EQ(zip->Open((dir.Path("t.zip") + ";f.kft").c_str(), FILE_MODE_READ, &file), S_OK);
  IFS_Custom_FileFormat* kft = static_cast<IFS_Custom_FileFormat*>(Handler("kft"));
  IFileTransfer* transfer = nullptr;
  ASSERT_EQ(kft->Load(file, &transfer), S_OK);
  file->Release();
  int32_t count = 0;
  transfer->GetCount(&count);
  // A font file yields two items: the bitmap font, then its texture.
  EXPECT_EQ(count, 2);
  FileTransferItem* items = nullptr;
  transfer->GetItems(&items);
  EXPECT_EQ(items[0].kind, RESOURCE_KIND_BITMAP_FONT);
  EXPECT_EQ(items[1].kind, RESOURCE_KIND_TEXTURE);
  transfer->Release();
  // Once the transfer is released, the renderer is back to only its own reference.
  EXPECT_EQ(renderer.refs, 1);
  Stop();
}

}  // namespace
