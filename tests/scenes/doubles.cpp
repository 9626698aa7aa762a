/*
 * Test doubles that the scene tests run the scenes plugin against: counted objects, in-memory
 * files and transfers, a renderer that records what it creates and draws, plus an input system,
 * core, logger and event dispatcher. The counted doubles, MemoryFile and Transfer add one to
 * g_liveObjects when built and take one away when destroyed, so a test can compare the count
 * before and after teardown to find objects still alive. A file load either returns a canned
 * transfer or runs a real format reader over a MemoryFile, and the fake renderer turns the
 * resulting transfer items into fake textures, fonts and vector images. StartScenesPlugin wires
 * the core to the renderer and file system before the plugin is created, then hands it the core
 * and logger and runs its post-init step.
 */
#include "doubles.h"

#include <cstring>
#include <memory>

#include <IFBitmapFont.h>
#include <IFTexture.h>

#include "CEventSystem.h"
#include "CInputEvent.h"
#include "C_KFT_FileFormat.h"
#include "C_KMD_FileFormat.h"
#include "C_KVG_FileFormat.h"
#include "plugin_entry.h"

namespace doubles {

int g_liveObjects = 0;
int64_t g_measureTextCalls = 0;

namespace {

// Shared QueryInterface body: only IID_IUnknown and the interface's own IID are accepted, *out is
// cleared first so a refused query leaves null, and a successful one adds a reference the caller
// must release.
template <class Interface>
HRESULT Answer(Interface* self, REFIID iid, REFIID own, void** out) {
  *out = nullptr;
  if (iid != IID_IUnknown && iid != own) return E_NOINTERFACE;
  *out = self;
  self->AddRef();
  return S_OK;
}

// A counted object that deletes itself at 0.
template <class Interface>
class Counted : public Interface {
 public:
  // The count starts at one, so the creator owns the first reference; Release deletes the object
  // when the count reaches zero and returns the new count from a local, never from the deleted
  // object.
  Counted() { ++g_liveObjects; }
  virtual ~Counted() { --g_liveObjects; }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const int32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  int32_t refs_ = 1;
};

// Stands in for the objects held by transfer items, so those items answer only IUnknown.
class StubItem : public Counted<IUnknown> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override { return Answer<IUnknown>(this, iid, IID_IUnknown, out); }
};

class FakeVectorImage : public Counted<IRenderer::IVectorImage> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer<IRenderer::IVectorImage>(this, iid, IID_IRenderer_IVectorImage, out);
  }
};

// Takes over the texture reference it is given and releases it on destruction, while GetTexture
// hands out an extra reference each time.
class FakeFont : public Counted<IRenderer::IFont> {
 public:
  FakeFont(IRenderer::ITexture2D* texture, std::vector<FontGlyph> glyphs) : texture_(texture), glyphs_(std::move(glyphs)) {}
  ~FakeFont() override {
    if (texture_ != nullptr) texture_->Release();
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer<IRenderer::IFont>(this, iid, IID_IRenderer_IFont, out);
  }
  HRESULT GetTexture(IRenderer::ITexture2D** out) override {
    *out = texture_;
    if (texture_ != nullptr) texture_->AddRef();
    return S_OK;
  }
  HRESULT MeasureText(const char* text, uint32_t* width, uint32_t* height) override {
    ++g_measureTextCalls;
    *width = *height = 0;
    for (const char* c = text; *c != '\0'; ++c) {
      // The glyph index is the character code minus 32 cut to a byte, and any index past the table
      // falls back to glyph 0. For example 'A' (65) gives 33, while a tab (9) gives -23, which
      // wraps to 233 and, with a 224-entry table, becomes glyph 0.
      size_t g = static_cast<uint8_t>(*c - 32);
      if (g >= glyphs_.size()) g = 0;
      *width += static_cast<uint32_t>(glyphs_[g].width);
      if (static_cast<uint32_t>(glyphs_[g].height) > *height) *height = static_cast<uint32_t>(glyphs_[g].height);
    }
    return S_OK;
  }

 private:
  IRenderer::ITexture2D* texture_;
  std::vector<FontGlyph> glyphs_;
};

// A single-owner file over a copy of some bytes: AddRef always answers 1 and each Release deletes
// it, so it must be released exactly once.
class MemoryFile : public IFile {
 public:
  MemoryFile(std::string bytes, bool failSize) : bytes_(std::move(bytes)), failSize_(failSize) { ++g_liveObjects; }
  virtual ~MemoryFile() { --g_liveObjects; }
  HRESULT QueryInterface(REFIID iid, void** out) override { return Answer<IFile>(this, iid, IID_IFile, out); }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    delete this;
    return 0;
  }
  HRESULT Read(void* buffer, uint32_t count) override {
    // Seek keeps position_ between 0 and the size, so this subtraction cannot wrap. A read running
    // past the end fails and moves nothing: with 10 bytes at position 8, reading 3 returns E_FAIL.
    if (count > bytes_.size() - position_) return E_FAIL;
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return S_OK;
  }
  HRESULT Write(const void*, uint32_t) override { return E_FAIL; }
  HRESULT Seek(int32_t offset, int32_t origin, uint32_t* position) override {
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. With 10 bytes, origin 2 and offset -4 give position 6, while a target before 0 or past
    // the size fails and keeps the old position.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(position_) : int64_t(bytes_.size());
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(bytes_.size())) return E_FAIL;
    position_ = size_t(target);
    if (position != nullptr) *position = uint32_t(position_);
    return S_OK;
  }
  HRESULT GetSize(uint32_t* size) override {
    // Set through the file system's failSize flag so that tests can make size queries fail while
    // reads still work.
    if (failSize_) return E_FAIL;
    *size = uint32_t(bytes_.size());
    return S_OK;
  }
  HRESULT IsOpen() override { return S_OK; }
  HRESULT GetName(char* buffer) override {
    buffer[0] = '\0';
    return S_OK;
  }

 private:
  std::string bytes_;
  size_t position_ = 0;
  bool failSize_;
};

// Owns one reference to each item's object and releases them all when it is deleted; like
// MemoryFile, each Release deletes it.
class Transfer : public IFileTransfer {
 public:
  explicit Transfer(std::vector<FileTransferItem> items) : items_(std::move(items)) { ++g_liveObjects; }
  virtual ~Transfer() {
    for (FileTransferItem& item : items_) item.object->Release();
    --g_liveObjects;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer<IFileTransfer>(this, iid, IID_IFileTransfer, out);
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    delete this;
    return 0;
  }
  HRESULT GetItems(FileTransferItem** out) override {
    *out = items_.data();
    return S_OK;
  }
  HRESULT GetKindCount(ResourceKind kind, int32_t* count) override {
    *count = 0;
    // Each matching item adds 1 through the bool-to-int conversion.
    for (const FileTransferItem& item : items_) *count += item.kind == kind;
    return S_OK;
  }
  HRESULT GetCount(int32_t* count) override {
    *count = int32_t(items_.size());
    return S_OK;
  }
  HRESULT GetName(char* buffer) override {
    buffer[0] = '\0';
    return S_OK;
  }

 private:
  std::vector<FileTransferItem> items_;
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Returns a new FakeTexture sized from the item's IFTexture description, or 1x1 when the object is
// null or is not a texture.
FakeTexture* TextureOfItem(IUnknown* object) {
  IFTexture* item = nullptr;
  TextureDesc desc = {1, 1, 0};
  if (object != nullptr && SUCCEEDED(object->QueryInterface(IID_IFTexture, reinterpret_cast<void**>(&item)))) {
    item->GetDesc(&desc);
    item->Release();
  }
  return new FakeTexture(uint32_t(desc.width), uint32_t(desc.height));
}

}  // namespace

std::vector<std::string> FakeLogger::Texts(LogKind kind) const {
  std::vector<std::string> texts;
  for (const LogRecord& r : records)
    if (r.kind == kind) texts.push_back(r.text);
  return texts;
}

// Counts only Entry records whose text and level both match exactly; warnings and other kinds are
// never counted.
int FakeLogger::CountEntries(const std::string& text, int32_t level) const {
  int n = 0;
  for (const LogRecord& r : records) n += r.kind == LogKind::Entry && r.text == text && r.level == level;
  return n;
}

HRESULT FakeLogger::QueryInterface(REFIID iid, void** out) { return Answer<ILogger>(this, iid, IID_ILogger, out); }

HRESULT FakeFileSystem::QueryInterface(REFIID iid, void** out) {
  return Answer<IFileSystem>(this, iid, IID_IFileSystem, out);
}

HRESULT FakeFileSystem::Exists(const char* path) {
  // Every query is recorded, and a path exists when it names a stored file or a canned transfer.
  exists.push_back(path);
  return files.count(path) != 0 || transfers.count(path) != 0 ? S_OK : E_FAIL;
}

HRESULT FakeFileSystem::Open(const char* path, IFile** out) {
  opens.push_back(path);
  *out = nullptr;
  const auto it = files.find(path);
  if (it == files.end()) return E_FAIL;
  *out = new MemoryFile(it->second, failSize);
  return S_OK;
}

HRESULT FakeFileSystem::Load(const char* path, IFileTransfer** out) {
  loads.push_back(path);
  *out = nullptr;
  // A canned transfer factory for the path wins over any real reader.
  const auto canned = transfers.find(path);
  if (canned != transfers.end()) {
    *out = canned->second();
    return S_OK;
  }
  std::unique_ptr<IFS_Custom_FileFormat> reader;
  const std::string name = path;
  // The reader is picked by file extension; an unknown extension or a missing file returns E_FAIL
  // with *out left null.
  if (EndsWith(name, ".kmd")) reader.reset(new C_KMD_FileFormat(nullptr));
  if (EndsWith(name, ".kft")) reader.reset(new C_KFT_FileFormat(nullptr, nullptr));
  if (EndsWith(name, ".kvg")) reader.reset(new C_KVG_FileFormat(nullptr));
  const auto it = files.find(path);
  if (reader == nullptr || it == files.end()) return E_FAIL;
  IFile* file = new MemoryFile(it->second, false);
  const HRESULT result = reader->Load(file, out);
  // The file is released as soon as the reader returns, whatever the result.
  file->Release();
  return result;
}

// Each pair gives one item's kind and its reserved value; every item gets a fresh StubItem that
// the transfer owns.
IFileTransfer* MakeTransfer(const std::vector<std::pair<ResourceKind, int32_t>>& items) {
  std::vector<FileTransferItem> list;
  for (const auto& item : items) {
    FileTransferItem entry = {};
    entry.kind = item.first;
    entry.object = new StubItem();
    entry.reserved = item.second;
    list.push_back(entry);
  }
  return new Transfer(std::move(list));
}

HRESULT FakeTexture::QueryInterface(REFIID iid, void** out) {
  return Answer<IRenderer::ITexture2D>(this, iid, IID_IRenderer_ITexture2D, out);
}

ULONG FakeTexture::Release() {
  const int32_t n = --refs;
  if (n == 0) delete this;
  return n;
}

HRESULT FakeTexture::GetDesc(Texture2DDesc* out) {
  *out = {width_, height_, 1, 5};
  return S_OK;
}

HRESULT FakeStandardMaterial::QueryInterface(REFIID iid, void** out) {
  return Answer<IRenderer::IStandardMaterial>(this, iid, IID_IRenderer_IStandardMaterial, out);
}

ULONG FakeStandardMaterial::Release() {
  const int32_t n = --refs;
  if (n == 0) delete this;
  return n;
}

FakeMaterialTexture::~FakeMaterialTexture() {
  if (texture != nullptr) texture->Release();
  --g_liveObjects;
}

HRESULT FakeMaterialTexture::QueryInterface(REFIID iid, void** out) {
  return Answer<IRenderer::IMaterialTexture>(this, iid, IID_IRenderer_IMaterialTexture, out);
}

ULONG FakeMaterialTexture::Release() {
  const int32_t n = --refs;
  if (n == 0) delete this;
  return n;
}

// The new texture gets its reference before the old one is released, so setting the texture it
// already holds never drops that texture to zero.
HRESULT FakeMaterialTexture::SetTexture(IRenderer::ITexture2D* t) {
  if (t != nullptr) t->AddRef();
  if (texture != nullptr) texture->Release();
  texture = t;
  return S_OK;
}

HRESULT FakeRenderer::QueryInterface(REFIID iid, void** out) { return Answer<IRenderer>(this, iid, IID_IRenderer, out); }

HRESULT FakeRenderer::CreateTextures(uint32_t count, const Texture2DDesc* descs, const Texture2DLevelData* levels,
                                     ITexture2D** out) {
  // When the failure flag is set, the call returns before recording anything or creating any
  // texture.
  if (failCreateTextures) return E_FAIL;
  for (uint32_t i = 0; i < count; ++i) {
    createdDescs.push_back(descs[i]);
    createdPitches.push_back(levels[i].pitch);
    FakeTexture* texture = new FakeTexture(descs[i].width, descs[i].height);
    const uint8_t* bytes = static_cast<const uint8_t*>(levels[i].pixels);
    // Copies pitch times height bytes from the level's pixels, so tests can check row padding.
    texture->pixels.assign(bytes, bytes + size_t(levels[i].pitch) * descs[i].height);
    // created keeps the pointer without adding a reference of its own; the caller receives the
    // reference.
    created.push_back(texture);
    out[i] = texture;
  }
  return S_OK;
}

HRESULT FakeRenderer::CreateTexturesFromTransfer(IFileTransfer* transfer, const ItemIndexList*, ITexture2D** out) {
  FileTransferItem* items = nullptr;
  int32_t count = 0;
  transfer->GetItems(&items);
  transfer->GetCount(&count);
  int k = 0;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].kind == RESOURCE_KIND_TEXTURE) out[k++] = TextureOfItem(items[i].object);
  return S_OK;
}

HRESULT FakeRenderer::CreateTexturesFromFileData(uint32_t count, const ImageFileSource* sources, ITexture2D** out) {
  ++fileDataCalls;
  for (uint32_t i = 0; i < count; ++i) {
    fileDataHadDesc.push_back(sources[i].desc != nullptr);
    uint32_t size = 0;
    sources[i].stream->GetSize(&size);
    // The failure check comes after the desc flag is recorded and the stream size is read, so a
    // failing call still records the first source. Textures made earlier in the same call stay in
    // out.
    if (failFileData) return E_FAIL;
    out[i] = new FakeTexture(fileTextureWidth, fileTextureHeight);
  }
  return S_OK;
}

HRESULT FakeRenderer::CreateMaterialTexture(IMaterialTexture** out) {
  *out = new FakeMaterialTexture();
  return S_OK;
}

HRESULT FakeRenderer::CreateStandardMaterial(IStandardMaterial** out) {
  *out = nullptr;
  if (failStandardMaterial) return E_FAIL;
  *out = new FakeStandardMaterial();
  return S_OK;
}

HRESULT FakeRenderer::CreateVectorImage(uint32_t, const VectorPrimitive*, IVectorImage** out) {
  *out = new FakeVectorImage();
  return failVectorWithObject ? E_FAIL : S_OK;
}

HRESULT FakeRenderer::CreateVectorImagesFromTransfer(IFileTransfer* transfer, const ItemIndexList*,
                                                     IVectorImage** out) {
  int32_t count = 0;
  transfer->GetKindCount(RESOURCE_KIND_VECTOR_IMAGE, &count);
  // The number of images made follows the transfer's count of vector-image items, not the index
  // list.
  for (int32_t i = 0; i < count; ++i) out[i] = new FakeVectorImage();
  return failVectorWithObject ? E_FAIL : S_OK;
}

// One font per font item, each with the glyph table of its item and the transfer's texture item.
HRESULT FakeRenderer::CreateFontsFromTransfer(IFileTransfer* transfer, const ItemIndexList*, IFont** out) {
  FileTransferItem* items = nullptr;
  int32_t count = 0;
  transfer->GetItems(&items);
  transfer->GetCount(&count);
  int k = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].kind != RESOURCE_KIND_BITMAP_FONT) continue;
    // Without a bitmap-font interface or a glyph table, the font falls back to 224 identical
    // default glyphs.
    std::vector<FontGlyph> glyphs(224, FontGlyph{0, 0, 1, 1});
    IFBitmapFont* font = nullptr;
    IUnknown* textureItem = nullptr;
    if (SUCCEEDED(items[i].object->QueryInterface(IID_IFBitmapFont, reinterpret_cast<void**>(&font)))) {
      FontDesc desc = {};
      FontGlyph* table = nullptr;
      font->GetDesc(&desc);
      if (SUCCEEDED(font->GetGlyphs(&table)) && table != nullptr) glyphs.assign(table, table + desc.glyphCount);
      // A texture index outside the item range leaves no texture item, so the font gets a 1x1
      // texture instead.
      if (desc.textureItem >= 0 && desc.textureItem < count) textureItem = items[desc.textureItem].object;
      // Font items are single-owner: their QueryInterface adds no reference to release.
    }
    out[k++] = new FakeFont(TextureOfItem(textureItem), std::move(glyphs));
  }
  return S_OK;
}

namespace {

// An empty vector marks a record drawn without a pivot.
std::vector<float> PivotOf(const Draw2DRecord& head) {
  return head.pivot != nullptr ? std::vector<float>{head.pivot[0], head.pivot[1]} : std::vector<float>{};
}

}  // namespace

DrawCall& FakeRenderer::Record(DrawKind kind, const Rect* clip) {
  // The returned reference points into drawCalls and is valid only until the next Record call
  // grows the vector; Calls returns pointers into that same vector.
  DrawCall& call = drawCalls.emplace_back();
  call.kind = kind;
  call.clipped = clip != nullptr;
  if (clip != nullptr) call.clip = *clip;
  return call;
}

std::vector<const DrawCall*> FakeRenderer::Calls(DrawKind kind) const {
  std::vector<const DrawCall*> found;
  for (const DrawCall& call : drawCalls)
    if (call.kind == kind) found.push_back(&call);
  return found;
}

HRESULT FakeRenderer::DrawSprites(uint32_t count, const SpriteFrameRecord* frames, const Rect* clip) {
  // Sprites are counted even in countOnly mode, which skips recording the frames themselves.
  spritesDrawn += count;
  if (countOnly) return S_OK;
  DrawCall& call = Record(DrawKind::Sprites, clip);
  call.frames.assign(frames, frames + count);
  for (uint32_t i = 0; i < count; ++i) call.pivots.push_back(PivotOf(frames[i].head));
  return S_OK;
}

HRESULT FakeRenderer::DrawTextures(uint32_t count, const IRenderer::Sprite2DRecord* records, const Rect* clip) {
  DrawCall& call = Record(DrawKind::Textures, clip);
  call.textures.assign(records, records + count);
  for (uint32_t i = 0; i < count; ++i) {
    // Besides the per-call copy, records and pivots are also added to running lists that keep
    // growing across calls.
    sprites.push_back(records[i]);
    spritePivots.push_back(PivotOf(records[i].head));
    call.pivots.push_back(spritePivots.back());
  }
  return S_OK;
}

HRESULT FakeRenderer::DrawText(uint32_t count, const IRenderer::Text2DRecord* records, const Rect* clip) {
  DrawCall& call = Record(DrawKind::Text, clip);
  call.texts.assign(records, records + count);
  for (uint32_t i = 0; i < count; ++i) {
    texts.push_back(records[i]);
    // A null text is stored as an empty string so that both string lists stay aligned with the
    // records.
    textStrings.push_back(records[i].text != nullptr ? records[i].text : "");
    call.strings.push_back(textStrings.back());
    call.pivots.push_back(PivotOf(records[i].head));
  }
  return S_OK;
}

HRESULT FakeRenderer::DrawPolygons(uint32_t count, const Vertex2D* vertices, const uint8_t* flags, bool blend,
                                   const Rect* clip) {
  DrawCall& call = Record(DrawKind::Polygons, clip);
  call.vertices.assign(vertices, vertices + count);
  call.endFlags.assign(flags, flags + count);
  call.blend = blend;
  return S_OK;
}

HRESULT FakeRenderer::DrawLines(uint32_t count, const Vertex2D* vertices, const uint32_t* flags, bool blend,
                                bool second, const Rect* clip) {
  DrawCall& call = Record(DrawKind::Lines, clip);
  call.vertices.assign(vertices, vertices + count);
  call.endFlags.assign(flags, flags + count);
  call.blend = blend;
  call.secondFlag = second;
  return S_OK;
}

HRESULT FakeInputSystem::QueryInterface(REFIID iid, void** out) {
  *out = nullptr;
  // Three IIDs are accepted, and each of them hands out the same IInputSystem pointer.
  if (iid != IID_IUnknown && iid != IID_ICommonPlugin && iid != IID_IInputSystem) return E_NOINTERFACE;
  *out = static_cast<IInputSystem*>(this);
  AddRef();
  return S_OK;
}

HRESULT FakeInputSystem::GetMouseState(MouseState* out) {
  if (out == nullptr) return E_FAIL;
  *out = mouse;
  return S_OK;
}

HRESULT FakeInputSystem::IsMouseButtonDown(uint32_t button, bool* out) {
  if (out == nullptr) return E_FAIL;
  *out = false;
  if (button < 1 || button > 5) return E_INVALIDARG;
  *out = buttons[button];
  return S_OK;
}

HRESULT FakeInputSystem::IsKeyDown(uint32_t scanCode, bool* out) {
  if (out == nullptr) return E_FAIL;
  *out = scanCode < 256 && keys[scanCode];
  return scanCode < 256 ? S_OK : E_INVALIDARG;
}

HRESULT FakeInputSystem::GetKeyText(uint32_t scanCode, const char** text) {
  const char* typed = scanCode < 256 ? keyTexts[scanCode] : nullptr;
  // Whenever an output pointer is given it always receives a non-null string, with "" and
  // E_NOTIMPL when the code has no text.
  if (text != nullptr) *text = typed != nullptr ? typed : "";
  return typed != nullptr ? S_OK : E_NOTIMPL;
}

EventDispatcher& EventDispatcher::Install() {
  // A single static dispatcher serves the whole process, and every call points the event system at
  // it again.
  static EventDispatcher dispatcher;
  CEventSystem::GetInstance()->SetTarget(&dispatcher);
  return dispatcher;
}

HRESULT EventDispatcher::QueryInterface(REFIID iid, void** out) {
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IEventSystem) return E_NOINTERFACE;
  *out = static_cast<IEventSystem*>(this);
  return S_OK;
}

HRESULT EventDispatcher::Dispatch(IEvent* event) {
  // Counts the event, then forwards it to the real event system.
  ++dispatched;
  return CEventSystem::GetInstance()->Dispatch(event);
}

HRESULT RaiseKeyEvent(const char* name, uint32_t scanCode) {
  // The dispatcher is installed before the event is raised, so the event passes through it; the
  // event's own reference is dropped after it is raised.
  EventDispatcher::Install();
  CKeyEvent* event = new CKeyEvent(name, scanCode);
  const HRESULT result = event->Raise();
  event->Release();
  return result;
}

HRESULT RaiseMouseEvent(const char* name, const MouseState& state, int32_t button) {
  EventDispatcher::Install();
  CMouseEvent* event = new CMouseEvent(name, state, button);
  const HRESULT result = event->Raise();
  event->Release();
  return result;
}

HRESULT RaiseMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, bool held) {
  return RaiseMouseEvent("input_OnMouseMove", MouseState{dx, dy, x, y, 0, uint8_t(held ? 1 : 0), {0, 0, 0}}, 0);
}

HRESULT RaiseMouseButton(const char* name, int32_t x, int32_t y, int32_t button, bool held) {
  return RaiseMouseEvent(name, MouseState{0, 0, x, y, 0, uint8_t(held ? 1 : 0), {0, 0, 0}}, button);
}

HRESULT FakeCore::QueryInterface(REFIID iid, void** out) { return Answer<ICore>(this, iid, IID_ICore, out); }

HRESULT FakeCore::GetPlugin(void** out, int32_t kind, int32_t) {
  *out = nullptr;
  // The renderer answers the renderer kind and the input system answers the input kind; any other
  // kind fails with a null output. A plugin handed out carries a reference the caller must
  // release.
  IUnknown* plugin = kind == PLUGIN_KIND_RENDERER ? static_cast<IUnknown*>(renderer)
                     : kind == PLUGIN_KIND_INPUT  ? static_cast<IUnknown*>(input)
                                                  : nullptr;
  if (plugin == nullptr) return E_FAIL;
  plugin->AddRef();
  *out = plugin;
  return S_OK;
}

HRESULT FakeCore::GetFileSystem(IFileSystem** out) {
  *out = fileSystem;
  if (fileSystem == nullptr) return E_FAIL;
  fileSystem->AddRef();
  return S_OK;
}

ISceneManagerFactory* StartScenesPlugin(FakeCore& core, FakeRenderer& renderer, FakeFileSystem& files,
                                        FakeLogger& logger) {
  // The core must hold the renderer and file system before the plugin is created and given the
  // core.
  core.renderer = &renderer;
  core.fileSystem = &files;
  void* main = nullptr;
  if (FAILED(KVR_Scenes::ScenesPluginCreate(&main))) return nullptr;
  auto* factory = static_cast<ISceneManagerFactory*>(main);
  factory->SetCore(&core);
  factory->SetLogger(&logger);
  // Returns null when either creation or post-init fails; otherwise the factory's reference
  // belongs to the caller.
  return SUCCEEDED(KVR_Scenes::ScenesPluginPostInit()) ? factory : nullptr;
}

}  // namespace doubles
