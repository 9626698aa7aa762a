/*
 * Defines the test doubles' methods. A shared QueryInterface helper serves each counted double.
 * The file system records registrations and fails every open or load. The fake core hands out
 * whatever renderer and file system a test sets. An in-memory file follows the native files' read
 * and seek rules, and a temporary folder removes itself at destruction.
 */
#include "doubles.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

// A request for IUnknown or the double's own interface returns self with one reference added; any
// other request returns null with E_NOINTERFACE.
template <class Self>
static HRESULT Select(Self* self, REFIID iid, REFIID own, void** out) {
  *out = nullptr;
  if (iid != IID_IUnknown && iid != own) return E_NOINTERFACE;
  *out = self;
  self->AddRef();
  return S_OK;
}

HRESULT RecordingLogger::QueryInterface(REFIID iid, void** out) { return Select(this, iid, IID_ILogger, out); }

HRESULT RecordingFileSystem::QueryInterface(REFIID iid, void** out) { return Select(this, iid, IID_IFileSystem, out); }

HRESULT RecordingFileSystem::Open(const char*, IFile** out) {
  *out = nullptr;
  return E_FAIL;
}

HRESULT RecordingFileSystem::Load(const char*, IFileTransfer** out) {
  *out = nullptr;
  return E_FAIL;
}

HRESULT RecordingFileSystem::RegisterFormat(const char* description, const char* extension, ResourceKind kind,
                                            IUnknown* handler) {
  // A test sets refuse to make one extension fail; a refused handler is neither referenced nor
  // recorded.
  if (refuse == extension) return E_FAIL;
  // This reference is held until ReleaseHandlers gives it back.
  handler->AddRef();
  registrations.push_back({description, extension, kind, handler});
  return S_OK;
}

void RecordingFileSystem::ReleaseHandlers() {
  // Each handler is nulled after it is released, so a second call releases nothing twice.
  for (Registration& r : registrations) {
    if (r.handler != nullptr) r.handler->Release();
    r.handler = nullptr;
  }
}

HRESULT StubRenderer::QueryInterface(REFIID iid, void** out) { return Select(this, iid, IID_ICoreRenderer, out); }

HRESULT StubRenderer::IsTextureFormatSupported(uint32_t adapter, TextureFormat format) {
  // Every query is recorded so tests can check what the reader asked; the answer is fixed at
  // construction.
  queries.emplace_back(adapter, format);
  return alphaSupport_;
}

HRESULT FakeCore::QueryInterface(REFIID iid, void** out) { return Select(this, iid, IID_ICore, out); }

HRESULT FakeCore::GetPlugin(void** out, int32_t kind, int32_t) {
  *out = nullptr;
  // Only the renderer kind is served, and the third argument is ignored.
  if (kind != PLUGIN_KIND_RENDERER || renderer == nullptr) return E_FAIL;
  renderer->AddRef();
  *out = static_cast<ICoreRenderer*>(renderer);
  return S_OK;
}

HRESULT FakeCore::GetFileSystem(IFileSystem** out) {
  *out = nullptr;
  if (fileSystem == nullptr) return E_FAIL;
  fileSystem->AddRef();
  *out = fileSystem;
  return S_OK;
}

HRESULT MemoryFile::Read(void* buffer, uint32_t count) {
  ++reads;
  // Every call is counted, failed ones included. For example, with 10 bytes at position 8, a read
  // of 4 copies 2 bytes, zeroes the last 2 and moves to 10; the next read fails.
  if (position_ >= bytes_.size() || count == 0) return E_FAIL;
  const size_t got = std::min<size_t>(count, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, got);
  std::memset(static_cast<char*>(buffer) + got, 0, count - got);
  position_ += static_cast<uint32_t>(got);
  return S_OK;
}

HRESULT MemoryFile::Seek(int32_t offset, int32_t origin, uint32_t* position) {
  // Origin 0 counts from the start, 1 from the current position, and any other value from the
  // size. A result below zero fails and leaves the position as it was; moving past the end is
  // allowed.
  const int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<int64_t>(bytes_.size());
  if (base + offset < 0) return E_FAIL;
  position_ = static_cast<uint32_t>(base + offset);
  if (position != nullptr) *position = position_;
  return S_OK;
}

HRESULT MemoryFile::GetSize(uint32_t* size) {
  *size = static_cast<uint32_t>(bytes_.size());
  return S_OK;
}

HRESULT MemoryFile::GetName(char* buffer) {
  // Copies at most 255 characters and always terminates at index 255, so the buffer must hold 256
  // bytes.
  std::strncpy(buffer, name_.c_str(), 255);
  buffer[255] = '\0';
  return S_OK;
}

TempDir::TempDir() {
  char pattern[] = "/tmp/kvr_ff_XXXXXX";
  const char* made = mkdtemp(pattern);
  // If no folder can be made, "/tmp" is used, and the destructor then skips removal so /tmp itself
  // is left alone.
  path_ = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ignored);
}
