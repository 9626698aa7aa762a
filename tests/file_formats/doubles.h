// Test doubles of what the core hands the file formats plugin: a recording logger, a file system
// that records registrations, a core, a renderer stub and an in-memory file.
#pragma once

#include <string>
#include <vector>

#include <ICore.h>
#include <ICoreRenderer.h>
#include <ILogger.h>

// Counts references so that a test can see what is still held.
class CountedDouble {
 public:
  int32_t refs = 1;
};

struct LogRecord {
  std::string text;
  int32_t level;
  bool operator==(const LogRecord& o) const { return text == o.text && level == o.level; }
};

class RecordingLogger : public ILogger, public CountedDouble {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Write(const char* text, int32_t level) override { return Record(text, level); }
  HRESULT BeginEntry(const char* text, int32_t level) override { return Record(text, level); }
  HRESULT EndEntry() override { return S_OK; }
  HRESULT Info(const char* text) override { return Record(text, LOG_NOTICE); }
  HRESULT AddLine(const char* text) override { return Record(text, -1); }
  HRESULT Warning(const char* text) override { return Record(text, LOG_MINOR); }
  HRESULT Error(const char* text) override { return Record(text, LOG_ERROR); }

  std::vector<LogRecord> records;

 private:
  HRESULT Record(const char* text, int32_t level) {
    records.push_back({text, level});
    return S_OK;
  }
};

struct Registration {
  std::string description;
  std::string extension;
  ResourceKind kind;
  IUnknown* handler;
};

// Holds a reference to each registered handler, as a core would, until ReleaseHandlers.
class RecordingFileSystem : public IFileSystem, public CountedDouble {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Exists(const char*) override { return E_FAIL; }
  HRESULT Open(const char*, IFile** out) override;
  HRESULT Load(const char*, IFileTransfer** out) override;
  HRESULT RegisterFormat(const char* description, const char* extension, ResourceKind kind,
                         IUnknown* handler) override;
  void ReleaseHandlers();

  std::string refuse;  // an extension to refuse
  std::vector<Registration> registrations;
};

class StubRenderer : public ICoreRenderer, public CountedDouble {
 public:
  explicit StubRenderer(HRESULT alphaSupport) : alphaSupport_(alphaSupport) {}
  HRESULT QueryInterface(REFIID, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetEventSystem(IEventSystem**) override { return E_NOTIMPL; }
  HRESULT SetCore(IUnknown*) override { return E_NOTIMPL; }
  HRESULT SetLogger(IUnknown*) override { return E_NOTIMPL; }
  HRESULT Initialize(HWND, uint32_t, const RenderSettings*) override { return E_NOTIMPL; }
  HRESULT Shutdown() override { return E_NOTIMPL; }
  HRESULT GetImageFileExtensions(const char**) override { return E_NOTIMPL; }
  HRESULT IsTextureFormatSupported(uint32_t adapter, TextureFormat format) override;
  HRESULT GetAdaptersInfo(IAdaptersInfo**) override { return E_NOTIMPL; }
  HRESULT GetAdapterDisplayModes(uint32_t, IAdapterDisplayModes**) override { return E_NOTIMPL; }
  HRESULT GetShaderVersions(uint32_t, uint8_t*) override { return E_NOTIMPL; }
  HRESULT SetDisplayMode(const DisplayMode*, bool) override { return E_NOTIMPL; }
  HRESULT SetBackBufferCount(uint32_t) override { return E_NOTIMPL; }
  HRESULT SetMultisampling(uint32_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT SetFullscreen(bool) override { return E_NOTIMPL; }
  HRESULT DrawLine(const Vertex2D*) override { return E_NOTIMPL; }
  HRESULT DrawRectangle(const Vertex2D*) override { return E_NOTIMPL; }
  HRESULT DrawSystemText(int32_t, int32_t, float, float, float, float, const char*) override { return E_NOTIMPL; }
  HRESULT Present() override { return E_NOTIMPL; }

  std::vector<std::pair<uint32_t, TextureFormat>> queries;

 private:
  HRESULT alphaSupport_;
};

class FakeCore : public ICore, public CountedDouble {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT ShowStatus(const char*, int32_t) override { return S_OK; }
  HRESULT GetPlugin(void** out, int32_t kind, int32_t reserved) override;
  HRESULT GetFileSystem(IFileSystem** out) override;

  RecordingFileSystem* fileSystem = nullptr;  // null: GetFileSystem fails
  StubRenderer* renderer = nullptr;           // null: no renderer loaded
};

// A file in memory with the native files' rules: Seek as fseek (origin 2 adds to the size), short
// reads zero-fill the rest of the buffer, and a read at the end fails.
class MemoryFile : public IFile {
 public:
  MemoryFile(std::string bytes, std::string name) : bytes_(std::move(bytes)), name_(std::move(name)) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }  // lives on the test's stack
  HRESULT Read(void* buffer, uint32_t count) override;
  HRESULT Write(const void*, uint32_t) override { return E_FAIL; }
  HRESULT Seek(int32_t offset, int32_t origin, uint32_t* position) override;
  HRESULT GetSize(uint32_t* size) override;
  HRESULT IsOpen() override { return S_OK; }
  HRESULT GetName(char* buffer) override;

  uint32_t reads = 0;

 private:
  std::string bytes_;
  std::string name_;
  uint32_t position_ = 0;
};

// A folder under /tmp of this process's own, removed with its files at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The transfer's item at index as the interface of its kind (no reference added), or null. The
// interfaces extend IUnknown alone, so the stored pointer is the interface's.
template <class Interface>
Interface* ItemAs(IFileTransfer* transfer, int32_t index, REFIID iid) {
  FileTransferItem* items = nullptr;
  int32_t count = 0;
  if (transfer == nullptr || FAILED(transfer->GetItems(&items)) || FAILED(transfer->GetCount(&count)) ||
      index >= count) {
    return nullptr;
  }
  void* selected = nullptr;
  Interface* item = static_cast<Interface*>(items[index].object);
  if (FAILED(item->QueryInterface(iid, &selected)) || selected != item) return nullptr;
  // Counted items added a reference for the query; single-owner ones did not.
  if (item->AddRef() > 1) {
    item->Release();
    item->Release();
  }
  return item;
}
