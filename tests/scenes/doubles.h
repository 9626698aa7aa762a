// Test doubles of what the scenes plugin calls: a recording logger, an in-memory file system
// (loads go through the real kmd, kft and kvg readers), a recording renderer with counted
// objects, an input plugin with settable keys, and a core that hands them out; and the input
// plugin's events raised through the plugin's event system as the core's dispatcher delivers
// them. Doubles owned by a test count references but are never deleted by Release; the
// renderer's objects are, and a live counter shows leaks.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <ICore.h>
#include <IEventSystem.h>
#include <IInputSystem.h>
#include <ILogger.h>
#include <IRenderer.h>
#include <ISceneManagerFactory.h>

#include "scene_doubles.h"

namespace doubles {

enum class LogKind { Warning, Info, Error, Entry, Line, Other };

struct LogRecord {
  LogKind kind;
  std::string text;
  int32_t level;
};

class FakeLogger : public ILogger {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Write(const char* text, int32_t level) override { return Add(LogKind::Other, text, level); }
  HRESULT BeginEntry(const char* text, int32_t level) override { return Add(LogKind::Entry, text, level); }
  HRESULT EndEntry() override { return S_OK; }
  HRESULT Info(const char* text) override { return Add(LogKind::Info, text, LOG_NOTICE); }
  HRESULT AddLine(const char* text) override { return Add(LogKind::Line, text, -1); }
  HRESULT Warning(const char* text) override { return Add(LogKind::Warning, text, LOG_MINOR); }
  HRESULT Error(const char* text) override { return Add(LogKind::Error, text, LOG_ERROR); }

  // The texts of one kind, in order.
  std::vector<std::string> Texts(LogKind kind) const;
  std::vector<std::string> Warnings() const { return Texts(LogKind::Warning); }
  std::vector<std::string> Errors() const { return Texts(LogKind::Error); }
  // How many entries carry this text at this level.
  int CountEntries(const std::string& text, int32_t level) const;
  void Clear() { records.clear(); }

  std::vector<LogRecord> records;
  int32_t refs = 1;

 private:
  HRESULT Add(LogKind kind, const char* text, int32_t level) {
    records.push_back({kind, text != nullptr ? text : "", level});
    return S_OK;
  }
};

// Files live in memory under their full path ("data.zip;cursor.png" is just a name here).
class FakeFileSystem : public IFileSystem {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Exists(const char* path) override;
  HRESULT Open(const char* path, IFile** out) override;
  // kmd, kft and kvg through the real readers; a canned transfer when one is set for the path.
  HRESULT Load(const char* path, IFileTransfer** out) override;
  HRESULT RegisterFormat(const char*, const char*, ResourceKind, IUnknown*) override { return E_NOTIMPL; }

  std::map<std::string, std::string> files;
  std::map<std::string, std::function<IFileTransfer*()>> transfers;
  std::vector<std::string> opens, loads, exists;
  bool failSize = false;  // opened files cannot tell their size
  int32_t refs = 1;
};

// A transfer of the given items (kind, reserved value); each item's object is a counted stub.
IFileTransfer* MakeTransfer(const std::vector<std::pair<ResourceKind, int32_t>>& items);

// Every live renderer object, for leak checks.
extern int g_liveObjects;
// Every MeasureText call on the renderer fonts the doubles made, for benchmarks.
extern int64_t g_measureTextCalls;

class FakeTexture : public IRenderer::ITexture2D {
 public:
  FakeTexture(uint32_t width, uint32_t height) : width_(width), height_(height) { ++g_liveObjects; }
  virtual ~FakeTexture() { --g_liveObjects; }
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT GetDesc(Texture2DDesc* out) override;
  HRESULT GetInfo(Texture2DDesc* out) override { return GetDesc(out); }
  HRESULT Map(uint32_t, uint32_t, Texture2DLevelData*) override { return E_NOTIMPL; }
  HRESULT Unmap(uint32_t) override { return E_NOTIMPL; }
  int32_t refs = 1;
  std::vector<uint8_t> pixels;

 private:
  uint32_t width_, height_;
};

struct StandardMaterialCall {
  std::string name;
  std::vector<float> values;
  IUnknown* texture = nullptr;
};

class FakeStandardMaterial : public IRenderer::IStandardMaterial {
 public:
  FakeStandardMaterial() { ++g_liveObjects; }
  virtual ~FakeStandardMaterial() { --g_liveObjects; }
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT SetLightingModel(int32_t v) override { return Call("SetLightingModel", {float(v)}); }
  HRESULT SetNormalTechnique(int32_t v) override { return Call("SetNormalTechnique", {float(v)}); }
  HRESULT SetParallaxTechnique(int32_t v) override { return Call("SetParallaxTechnique", {float(v)}); }
  HRESULT SetAmbient(const float c[4]) override { return Call("SetAmbient", {c[0], c[1], c[2], c[3]}); }
  HRESULT SetDiffuse(const float c[3]) override { return Call("SetDiffuse", {c[0], c[1], c[2]}); }
  HRESULT SetSpecular(const float c[3]) override { return Call("SetSpecular", {c[0], c[1], c[2]}); }
  HRESULT SetShininess(float v) override { return Call("SetShininess", {v}); }
  HRESULT SetAmbientDiffuseTexture(IUnknown* t) override { return Slot(0, t); }
  HRESULT SetSpecularTexture(IUnknown* t) override { return Slot(1, t); }
  HRESULT SetNormalTexture(IUnknown* t) override { return Slot(2, t); }
  HRESULT SetHeightTexture(IUnknown* t) override { return Slot(3, t); }
  HRESULT SetHeightDeltaScale(float v) override { return Call("SetHeightDeltaScale", {v}); }
  HRESULT SetHeightScale(float v) override { return Call("SetHeightScale", {v}); }
  HRESULT SetAnisotropicFilter(bool v) override { return Call("SetAnisotropicFilter", {float(v)}); }
  HRESULT SetAlphaTest(bool v) override { return Call("SetAlphaTest", {float(v)}); }
  HRESULT SetReceiveShadows(bool v) override { return Call("SetReceiveShadows", {float(v)}); }

  std::vector<StandardMaterialCall> calls;
  IUnknown* slots[4] = {};  // not referenced
  int32_t refs = 1;

 private:
  HRESULT Call(const char* name, std::vector<float> values) {
    calls.push_back({name, std::move(values), nullptr});
    return S_OK;
  }
  HRESULT Slot(int stage, IUnknown* texture) {
    slots[stage] = texture;
    return S_OK;
  }
};

class FakeMaterialTexture : public IRenderer::IMaterialTexture {
 public:
  FakeMaterialTexture() { ++g_liveObjects; }
  virtual ~FakeMaterialTexture();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT SetTexture(IRenderer::ITexture2D* texture) override;
  IRenderer::ITexture2D* texture = nullptr;
  int32_t refs = 1;
};

// One 2D drawing call as the renderer received it, with copies of everything it pointed to.
enum class DrawKind { Sprites, Textures, Text, Polygons, Lines };

struct DrawCall {
  DrawKind kind;
  bool clipped = false;
  Rect clip = {};
  std::vector<IRenderer::SpriteFrameRecord> frames;  // Sprites
  std::vector<IRenderer::Sprite2DRecord> textures;   // Textures
  std::vector<IRenderer::Text2DRecord> texts;        // Text
  std::vector<std::string> strings;                  // Text: each record's text
  std::vector<std::vector<float>> pivots;            // per record: (x, y), or empty without
  std::vector<Vertex2D> vertices;                    // Polygons, Lines
  std::vector<uint32_t> endFlags;                    // Polygons, Lines: one a vertex
  bool blend = false;                                // Polygons, Lines
  bool secondFlag = false;                           // Lines
};

// The plugin part of a plugin double: counted, never deleted, no event system.
template <class Interface>
class FakePlugin : public Interface {
 public:
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetEventSystem(IEventSystem**) override { return E_NOTIMPL; }
  HRESULT SetCore(IUnknown*) override { return E_NOTIMPL; }
  HRESULT SetLogger(IUnknown*) override { return E_NOTIMPL; }
  int32_t refs = 1;
};

class FakeRenderer : public FakePlugin<IRenderer> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT Initialize(HWND, uint32_t, const RenderSettings*) override { return E_NOTIMPL; }
  HRESULT Shutdown() override { return E_NOTIMPL; }
  HRESULT GetImageFileExtensions(const char** out) override {
    *out = "bmp dds dib hdr jpg pfm png ppm tga";
    return S_OK;
  }
  HRESULT IsTextureFormatSupported(uint32_t, TextureFormat) override { return E_NOTIMPL; }
  HRESULT GetAdaptersInfo(IAdaptersInfo**) override { return E_NOTIMPL; }
  HRESULT GetAdapterDisplayModes(uint32_t, IAdapterDisplayModes**) override { return E_NOTIMPL; }
  HRESULT GetShaderVersions(uint32_t, uint8_t[4]) override { return E_NOTIMPL; }
  HRESULT SetDisplayMode(const DisplayMode*, bool) override { return E_NOTIMPL; }
  HRESULT SetBackBufferCount(uint32_t) override { return E_NOTIMPL; }
  HRESULT SetMultisampling(uint32_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT SetFullscreen(bool) override { return E_NOTIMPL; }
  HRESULT DrawLine(const Vertex2D[2]) override { return E_NOTIMPL; }
  HRESULT DrawRectangle(const Vertex2D[2]) override { return E_NOTIMPL; }
  HRESULT DrawSystemText(int32_t, int32_t, float, float, float, float, const char*) override { return E_NOTIMPL; }
  HRESULT Present() override { return E_NOTIMPL; }
  HRESULT CheckDeviceSettings(uint32_t, DisplayFormat, bool, uint32_t, uint32_t*) override { return E_NOTIMPL; }
  HRESULT CreateDevice(HWND, uint32_t, const DisplayMode*, bool, uint32_t, uint32_t, uint32_t, bool) override {
    return E_NOTIMPL;
  }
  HRESULT DestroyDevice() override { return E_NOTIMPL; }
  HRESULT SetRenderTarget(ITexture2D*) override { return E_NOTIMPL; }

  HRESULT CreateTextures(uint32_t count, const Texture2DDesc* descs, const Texture2DLevelData* levels,
                         ITexture2D** out) override;
  HRESULT CreateTexturesFromTransfer(IFileTransfer* transfer, const ItemIndexList* list, ITexture2D** out) override;
  HRESULT CreateTexturesFromFileData(uint32_t count, const ImageFileSource* sources, ITexture2D** out) override;
  HRESULT CreateMaterialTexture(IMaterialTexture** out) override;
  HRESULT CreateStandardMaterial(IStandardMaterial** out) override;
  HRESULT CreateVectorImage(uint32_t count, const VectorPrimitive* primitives, IVectorImage** out) override;
  HRESULT CreateVectorImagesFromTransfer(IFileTransfer* transfer, const ItemIndexList* list,
                                         IVectorImage** out) override;
  HRESULT CreateFontsFromTransfer(IFileTransfer* transfer, const ItemIndexList* list, IFont** out) override;
  HRESULT CreateFont(const FontCreateDesc*, IFont**) override { return E_NOTIMPL; }
  HRESULT DrawPoints(uint32_t, const Vertex2D*, bool, float, const Rect*) override { return E_NOTIMPL; }
  HRESULT DrawLines(uint32_t count, const Vertex2D* vertices, const uint32_t* flags, bool blend, bool second,
                    const Rect* clip) override;
  HRESULT DrawPolygons(uint32_t count, const Vertex2D* vertices, const uint8_t* flags, bool blend,
                       const Rect* clip) override;
  HRESULT DrawCirclePoints(uint32_t, const Circle2D*, bool, float, const Rect*) override { return E_NOTIMPL; }
  HRESULT DrawCircles(uint32_t, const Circle2D*, bool, bool, const Rect*) override { return E_NOTIMPL; }
  HRESULT DrawFilledCircles(uint32_t, const Circle2D*, bool, const Rect*) override { return E_NOTIMPL; }
  HRESULT DrawSprites(uint32_t count, const SpriteFrameRecord* frames, const Rect* clip) override;
  HRESULT DrawTextures(uint32_t count, const Sprite2DRecord* records, const Rect* clip) override;
  HRESULT DrawText(uint32_t count, const Text2DRecord* records, const Rect* clip) override;

  // 3D: meshes, instances, lights and scenes (scene_doubles.h); their calls go to calls3D.
  HRESULT CreateMeshTexTBN(const uint32_t* const* streams, const uint32_t* counts, uint32_t indexCount,
                           const float* positions, uint32_t positionStream, const float* tangents,
                           uint32_t tangentStream, const float* binormals, uint32_t binormalStream,
                           const float* normals, uint32_t normalStream, const float* texCoords,
                           uint32_t texCoordStream, IMesh** out) override;
  HRESULT CreateMeshTexNormal(const uint32_t* const* streams, const uint32_t* counts, uint32_t indexCount,
                              const float* positions, uint32_t positionStream, const float* normals,
                              uint32_t normalStream, const float* texCoords, uint32_t texCoordStream,
                              IMesh** out) override;
  HRESULT CreateMeshTextured_1VB(const uint32_t* const* streams, const uint32_t* counts, uint32_t indexCount,
                                 const float* positions, uint32_t positionStream, const float* texCoords,
                                 uint32_t texCoordStream, IMesh** out) override;
  HRESULT CreateMeshPure(const uint32_t* const* streams, const uint32_t* counts, uint32_t indexCount,
                         const float* positions, uint32_t positionStream, IMesh** out) override;
  HRESULT SetClearColor(float r, float g, float b) override;
  HRESULT CreateInstance(IMesh* mesh, IInstance** out) override;
  HRESULT CreateSimpleSkyInstance(IMesh* mesh, ISimpleSkyInstance** out) override;
  HRESULT CreateSimpleSkyBox(ISimpleSkyBox** out) override;
  HRESULT CreateVectorImageInstance3D(IVectorImage* image, IVectorImageInstance3D** out) override;
  HRESULT CreateLightSource(ILightSource** out) override;
  HRESULT CreateScene(IScene** out) override;
  HRESULT RenderScene(IScene* scene) override;

  // Switches for failure paths.
  bool failCreateTextures = false;
  bool failFileData = false;
  bool failStandardMaterial = false;
  bool failVectorWithObject = false;  // fails but leaves an image in out
  uint32_t fileTextureWidth = 64, fileTextureHeight = 69;
  bool failCreateScene = false;
  bool failCreateMesh = false;
  bool failCreateLight = false;
  bool failCreateSkyBox = false;
  bool countOnly = false;  // benchmarks: 3D objects are made and counted, no call is logged, sprites counted
  int64_t scenesRendered = 0;
  int64_t spritesDrawn = 0;

  CallLog3D calls3D;
  // The 3D objects made, in order, not referenced (they may be gone).
  std::vector<FakeInstance*> instances;
  std::vector<FakeLightSource*> lights;
  std::vector<FakeScene*> scenes;
  std::vector<FakeSkyInstance*> skyInstances;
  std::vector<FakeSkyBox*> skyBoxes;
  std::vector<FakeVectorInstance3D*> vectorInstances;
  // The names of the 3D log's calls, in order, optionally only those of one object.
  std::vector<std::string> CallNames3D(const void* object = nullptr) const;

  std::vector<Texture2DDesc> createdDescs;
  std::vector<uint32_t> createdPitches;
  std::vector<FakeTexture*> created;
  std::vector<bool> fileDataHadDesc;
  int fileDataCalls = 0;
  std::vector<Sprite2DRecord> sprites;
  std::vector<std::vector<float>> spritePivots;
  std::vector<Text2DRecord> texts;
  std::vector<std::string> textStrings;
  // Every 2D drawing call in order, of all kinds.
  std::vector<DrawCall> drawCalls;
  // The calls of one kind, in order.
  std::vector<const DrawCall*> Calls(DrawKind kind) const;

 private:
  DrawCall& Record(DrawKind kind, const Rect* clip);
};

// An input plugin whose keys, buttons and mouse state the test sets.
class FakeInputSystem : public FakePlugin<IInputSystem> {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  HRESULT Acquire(int32_t, int32_t, int32_t) override { return S_OK; }
  HRESULT Unacquire() override { return S_OK; }
  HRESULT Update() override { return S_OK; }
  HRESULT GetMouseState(MouseState* out) override;
  HRESULT IsMouseButtonDown(uint32_t button, bool* out) override;
  HRESULT IsKeyDown(uint32_t scanCode, bool* out) override;
  HRESULT GetKeyText(uint32_t, const char** text) override;

  bool keys[256] = {};
  const char* keyTexts[256] = {};  // what each key types; none answers E_NOTIMPL and ""
  bool buttons[6] = {};  // 1 left, 2 middle, 3 right, 4 and 5 extra
  MouseState mouse = {};
};

// The core's dispatcher in small: the forward target of the plugin's event system, handing each
// raised event back to the plugin's Dispatch. It lives for the whole process, because the
// plugin's event system keeps its target after the plugin closes.
class EventDispatcher : public IEventSystem {
 public:
  // Made on the first call and set as the plugin's target (again on every call).
  static EventDispatcher& Install();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetTarget(IEventSystem*) override { return E_FAIL; }
  HRESULT Dispatch(IEvent* event) override;

  int dispatched = 0;
};

// The input plugin's events, built and raised as it raises them: one reference held by the
// raiser and released after the dispatch. The result is Raise's.
HRESULT RaiseKeyEvent(const char* name, uint32_t scanCode);
HRESULT RaiseMouseEvent(const char* name, const MouseState& state, int32_t button);
// The mouse event names' shorthands: a move by (dx, dy) ending at (x, y), with a button held or not.
HRESULT RaiseMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy, bool held = false);
HRESULT RaiseMouseButton(const char* name, int32_t x, int32_t y, int32_t button, bool held);

class FakeCore : public ICore {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT ShowStatus(const char* text, int32_t mode) override {
    statuses.push_back({text != nullptr ? text : "", mode});
    return S_OK;
  }
  HRESULT GetPlugin(void** out, int32_t kind, int32_t reserved) override;
  HRESULT GetFileSystem(IFileSystem** out) override;

  IRenderer* renderer = nullptr;
  IFileSystem* fileSystem = nullptr;
  IInputSystem* input = nullptr;  // no input plugin while null
  std::vector<std::pair<std::string, int32_t>> statuses;  // ShowStatus's text and mode, in order
  int32_t refs = 1;
};

// The scenes plugin started through its exports on these doubles (the benchmarks' start; the
// tests use ScenesPluginTest): the core hands out the renderer and the file system. The factory,
// or null when the plugin did not start.
ISceneManagerFactory* StartScenesPlugin(FakeCore& core, FakeRenderer& renderer, FakeFileSystem& files,
                                        FakeLogger& logger);

}  // namespace doubles
