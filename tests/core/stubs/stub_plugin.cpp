// A plugin of kind STUB_KIND (input 2, scenes 4, file formats 6) that traces the core's calls.
// STUB_KIND_<kind>=n: PluginInfomation reports kind n instead. STUB_FAIL_POSTINIT=<kind>: its
// PluginPostInit fails. The file formats stub registers an archive file system for "zip" that
// answers every entry but "present" with S_FALSE and an unopened file, and deletes it in
// PluginClose as the real plugin does. The scenes stub asks the core for the renderer, the input
// plugin and the file system in PluginPostInit.
#include <ICore.h>
#include <ILogger.h>

#include <cstring>
#include <string>

#include "CEventSystem.h"
#include "stub_common.h"

namespace {

// The trace prefix, also reported as the plugin name in PluginInfomation.
const std::string kWho = STUB_WHO;

std::string Ok(HRESULT result) { return SUCCEEDED(result) ? "ok" : "failed"; }

// An archive entry handed out by StubArchive::Open. open_ decides whether Read succeeds and what
// GetSize and IsOpen report.
class StubFile final : public IFile {
 public:
  explicit StubFile(bool open) : open_(open) {}
  ~StubFile() { StubTrace("archive: file released"); }
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  // Deletes itself on the first Release; the destructor's "archive: file released" line is what
  // the tests can look for.
  ULONG Release() override {
    delete this;
    return 0;
  }
  HRESULT Read(void* buffer, uint32_t count) override {
    // Only an open file reads, and at most the five bytes of "hello": count 3 copies "hel", while
    // count 6 fails.
    if (!open_ || count > 5) return E_FAIL;
    std::memcpy(buffer, "hello", count);
    return S_OK;
  }
  HRESULT Write(const void*, uint32_t) override { return E_FAIL; }
  // Every seek succeeds and reports position 0, whatever the offset and origin.
  HRESULT Seek(int32_t, int32_t, uint32_t* position) override {
    if (position) *position = 0;
    return S_OK;
  }
  HRESULT GetSize(uint32_t* size) override {
    *size = open_ ? 5 : 0;
    return S_OK;
  }
  HRESULT IsOpen() override { return open_ ? S_OK : S_FALSE; }
  HRESULT GetName(char* buffer) override {
    std::strcpy(buffer, "entry");
    return S_OK;
  }

 private:
  bool open_;
};

// Starts at count 0 and deletes itself when a Release brings it back to 0, as the zip file system does.
class StubArchive final : public IFS_Custom_FileSystem {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Only IUnknown and the custom file system id get this object and an added reference; any
    // other id gets null and E_NOINTERFACE.
    if (iid != IID_IUnknown && iid != IID_IFS_Custom_FileSystem) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++count_); }
  ULONG Release() override {
    // Because count_ starts at 0, one AddRef followed by one Release deletes the archive. Each
    // Release traces the count it leaves.
    const int32_t count = --count_;
    StubTrace("archive: Release to " + std::to_string(count));
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  HRESULT Open(const char* path, int32_t mode, IFile** out) override {
    StubTrace("archive: Open " + std::string(path) + " mode=" + std::to_string(mode));
    // The entry name follows the first ';' of path. "a.zip;present" gives an open file and S_OK;
    // "a.zip;other", or a path with no ';', gives an unopened file and S_FALSE. A new file is
    // returned in both cases, and the caller must release it.
    const char* entry = std::strchr(path, ';');
    const bool found = entry && std::strcmp(entry + 1, "present") == 0;
    *out = new StubFile(found);
    return found ? S_OK : S_FALSE;
  }
  HRESULT Delete(const char*) override { return E_FAIL; }
  HRESULT Exists(const char* path) override {
    StubTrace("archive: Exists " + std::string(path));
    // Every path fails; the call is only traced.
    return E_FAIL;
  }
  HRESULT Search(const char*, char*, uint32_t) override { return E_FAIL; }

 private:
  int32_t count_ = 0;
};

// The object the core gets from PluginCreate. core_ and logger_ are taken in SetCore and SetLogger
// and released by the destructor. fileSystem_ and archive_ are filled only by the file formats
// stub's PluginPostInit.
class StubPlugin final : public ICommonPlugin {
 public:
  ~StubPlugin() {
    if (core_) core_->Release();
    if (logger_) logger_->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_ICommonPlugin) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++count_); }
  ULONG Release() override { return static_cast<ULONG>(--count_); }  // PluginClose deletes it
  HRESULT GetEventSystem(IEventSystem** out) override {
    StubTrace(kWho + ": GetEventSystem");
    *out = CEventSystem::GetInstance();
    return S_OK;
  }
  HRESULT SetCore(IUnknown* core) override {
    const HRESULT result = core->QueryInterface(IID_ICore, reinterpret_cast<void**>(&core_));
    // StubRaise's result is traced, so the tests can see whether an event raised during SetCore
    // already reaches a target.
    StubTrace(kWho + ": SetCore " + Ok(result) + " raise=" + (StubRaise("stub_ping") == S_OK ? "ok" : "failed"));
    return result;
  }
  HRESULT SetLogger(IUnknown* logger) override {
    const HRESULT result = logger->QueryInterface(IID_ILogger, reinterpret_cast<void**>(&logger_));
    StubTrace(kWho + ": SetLogger " + Ok(result));
    return result;
  }

  ICore* core_ = nullptr;
  ILogger* logger_ = nullptr;
  IFileSystem* fileSystem_ = nullptr;
  StubArchive* archive_ = nullptr;

 private:
  // Starts at 1 for the reference PluginCreate hands out. Release never deletes; PluginClose does.
  int32_t count_ = 1;
};

// The single instance made by PluginCreate. PluginPostInit and PluginClose reach it here, and
// PluginClose sets it back to null.
StubPlugin* g_plugin = nullptr;

void PostInitFileFormats() {
  // The reference GetFileSystem returns is kept in fileSystem_ until PluginClose releases it.
  g_plugin->core_->GetFileSystem(&g_plugin->fileSystem_);
  // The archive goes to RegisterFormat at count 0. Its lifetime then follows the references the
  // file system takes and drops, up to PluginClose.
  g_plugin->archive_ = new StubArchive;
  const HRESULT result =
      g_plugin->fileSystem_->RegisterFormat("stub archive", "zip", RESOURCE_KIND_ARCHIVE, g_plugin->archive_);
  StubTrace(kWho + ": RegisterFormat zip " + Ok(result));
}

void PostInitScenes() {
  void* renderer = nullptr;
  void* input = nullptr;
  IFileSystem* fileSystem = nullptr;
  // The renderer, the input plugin and the file system each come back with a reference. Only their
  // presence is traced, and each reference is dropped right after.
  g_plugin->core_->GetPlugin(&renderer, PLUGIN_KIND_RENDERER, 0);
  g_plugin->core_->GetPlugin(&input, PLUGIN_KIND_INPUT, 0);
  g_plugin->core_->GetFileSystem(&fileSystem);
  StubTrace(kWho + ": renderer=" + (renderer ? "yes" : "no") + " input=" + (input ? "yes" : "no") +
            " filesystem=" + (fileSystem ? "yes" : "no"));
  if (renderer) static_cast<IUnknown*>(renderer)->Release();
  if (input) static_cast<IUnknown*>(input)->Release();
  if (fileSystem) fileSystem->Release();
}

}  // namespace

KVR_PLUGIN_EXPORT PluginInfo* PluginInfomation(PluginInfo* info) {
  StubTrace(kWho + ": PluginInfomation");
  // Reads STUB_KIND_<kind>: for example, STUB_KIND_2=9 makes the input stub report kind 9, while
  // an unset variable keeps STUB_KIND.
  info->kind = StubSwitch(("KIND_" + std::to_string(STUB_KIND)).c_str(), STUB_KIND);
  info->name = STUB_WHO;
  info->vendor = "tests";
  info->version = "1";
  info->description = "traces the core's calls";
  return info;
}

KVR_PLUGIN_EXPORT HRESULT PluginCreate(void** out) {
  StubTrace(kWho + ": PluginCreate");
  // Only stub_ping is traced here; input events are subscribed by the renderer stub alone.
  StubSubscribe(STUB_WHO, false);
  g_plugin = new StubPlugin;
  *out = g_plugin;
  return S_OK;
}

KVR_PLUGIN_EXPORT HRESULT PluginPostInit() {
  StubTrace(kWho + ": PluginPostInit");
  // STUB_FAIL_POSTINIT names a kind. Only the stub of that kind fails, and it fails before any of
  // its setup runs.
  if (StubSwitch("FAIL_POSTINIT", 0) == STUB_KIND) return E_FAIL;
  if (STUB_KIND == PLUGIN_KIND_FILE_FORMATS) PostInitFileFormats();
  if (STUB_KIND == PLUGIN_KIND_SCENES) PostInitScenes();
  return S_OK;
}

KVR_PLUGIN_EXPORT HRESULT PluginClose() {
  StubTrace(kWho + ": PluginClose");
  if (g_plugin) {
    delete g_plugin->archive_;  // whatever its count, as the file formats plugin does
    // The file system reference is released after the archive is gone. Deleting the plugin then
    // releases core_ and logger_ in its destructor.
    if (g_plugin->fileSystem_) g_plugin->fileSystem_->Release();
    delete g_plugin;
    // Cleared, so a second PluginClose finds nothing to free.
    g_plugin = nullptr;
  }
  return S_OK;
}
