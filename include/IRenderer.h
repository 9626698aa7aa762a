// The renderer's full interface, found by the scenes plugin on the main object of the plugin of
// kind 1. It extends ICoreRenderer without virtual inheritance, so one table serves IUnknown,
// ICommonPlugin, ICoreRenderer and IRenderer. Operations in interface order: the device
// operations below come first; the resource, scene and 2D drawing operations follow them in
// this order: CreateMeshTexTBN, CreateMeshTexNormal, CreateMeshTextured_1VB, CreateMeshPure,
// CreateTextures, CreateTexturesFromTransfer, CreateTexturesFromFileData, CreateMaterialTexture,
// CreateMaterialTexture2, CreateStandardMaterial, CreateVectorImage,
// CreateVectorImagesFromTransfer, SetClearColor, CreateInstance, CreateSimpleSkyInstance,
// CreateVectorImageInstance3D, CreateVectorImageInstance2D, CreateLightSource,
// CreateSimpleSkyBox, CreateCullTreeNode, CreateScene, RenderScene, CreateFont,
// CreateFontsFromTransfer, DrawPoints, DrawLines, DrawPolygons, DrawCirclePoints, DrawCircles,
// DrawFilledCircles, DrawTextures, DrawSprites, DrawText.
#pragma once

#include <ICoreRenderer.h>

inline constexpr IID IID_IRenderer = {0x9DB42960, 0xC13E, 0x4ABE, {0xAE, 0xB0, 0x48, 0x48, 0xD7, 0x14, 0x40, 0xA6}};
inline constexpr IID IID_IRenderer_ITexture2D = {
    0x2B25B72A, 0x76AB, 0x45F5, {0x8B, 0xCA, 0xD9, 0x15, 0x79, 0xF3, 0xF6, 0xF4}};
inline constexpr IID IID_IRenderer_IFont = {0x1BB2F662, 0x6ED3, 0x43F9, {0x93, 0x59, 0xA0, 0x08, 0xB8, 0xC8, 0xE5, 0x15}};
inline constexpr IID IID_IRenderer_IVectorImage = {
    0x0FB1FD77, 0x44AB, 0x4977, {0xBF, 0xB8, 0xB9, 0xB6, 0xFE, 0x06, 0x37, 0xC3}};
inline constexpr IID IID_IRenderer_IStandardMaterial = {
    0xF225620F, 0x247A, 0x436F, {0x9F, 0x4C, 0x8D, 0x82, 0x98, 0xA9, 0x8B, 0xE4}};
inline constexpr IID IID_IRenderer_IMaterialTexture = {
    0x6C208935, 0xFF3A, 0x4E03, {0xB2, 0x3A, 0x21, 0xEA, 0xDA, 0x27, 0xBA, 0xAD}};
inline constexpr IID IID_IRenderer_IMesh = {0xC18C3D08, 0xC059, 0x4C55, {0x80, 0x01, 0x58, 0x6A, 0x63, 0x4B, 0xC5, 0xDE}};

struct IFileTransfer;
struct IFile;

// A clip or source rectangle in pixels; right and bottom are exclusive.
struct Rect {
  int32_t left, top, right, bottom;
};

struct Texture2DDesc {
  uint32_t width;      // 0: the image's own width in file loads
  uint32_t height;     // 0: the image's own height in file loads
  uint32_t mipLevels;  // 0xFFFFFFFF: a complete chain
  TextureFormat format;
};

struct Texture2DLevelData {
  const void* pixels;  // bytes R, G, B, A for format 5
  uint32_t pitch;      // bytes from one row to the next
};

struct ImageFileSource {
  const Texture2DDesc* desc;  // null: the image's own size and format
  IFile* file;                // positioned at the start of an image file; stays the caller's
};

struct ItemIndexList {
  const uint32_t* indices;
  uint32_t count;
};

// The head of every 2D draw record.
struct Draw2DRecord {
  float r, g, b, a;
  int32_t x, y;
  float angle;         // radians
  const float* pivot;  // two floats in pixels, or null
};

struct Sprite2DRecord;
struct SpriteFrameRecord;
struct Text2DRecord;
// A primitive of a vector image; passed through unread by everything but the renderer.
struct VectorPrimitive;
struct Circle2D;
struct FontCreateDesc;


struct IRenderer : public ICoreRenderer {
  // A texture of this renderer; it can also be a render target (level 0 in A8R8G8B8).
  struct ITexture2D : public virtual IUnknown {
    virtual HRESULT GetInfo(Texture2DDesc* out) { (void)out; return E_NOTIMPL; }
    virtual HRESULT GetDesc(Texture2DDesc* out) { (void)out; return E_NOTIMPL; }
    virtual HRESULT Map(uint32_t level, uint32_t mode, Texture2DLevelData* out) {
      (void)level, (void)mode, (void)out;
      return E_NOTIMPL;
    }
    virtual HRESULT Unmap(uint32_t level) { (void)level; return E_NOTIMPL; }
  };
  // A bitmap font: one glyph texture and a glyph table (glyph = character code - 32).
  struct IFont : public virtual IUnknown {
    virtual HRESULT GetTexture(ITexture2D** out) = 0;  // a new reference, null when none
    virtual HRESULT MeasureText(const char* text, uint32_t* width, uint32_t* height) = 0;
  };
  struct IVectorImage : public virtual IUnknown {};
  struct IMesh : public virtual IUnknown {};
  // One texture slot of a material; SetTexture takes its own reference and drops the old one.
  struct IMaterialTexture : public virtual IUnknown {
    virtual HRESULT SetTexture(ITexture2D* texture) = 0;
  };
  // A value holder of the 3D path's material parameters; every setter returns S_OK.
  struct IStandardMaterial : public virtual IUnknown {
    virtual HRESULT SetLightingModel(int32_t model) = 0;
    virtual HRESULT SetNormalTechnique(int32_t technique) = 0;
    virtual HRESULT SetParallaxTechnique(int32_t technique) = 0;
    virtual HRESULT SetAmbient(const float rgba[4]) = 0;
    virtual HRESULT SetDiffuse(const float rgb[3]) = 0;
    virtual HRESULT SetSpecular(const float rgb[3]) = 0;
    virtual HRESULT SetShininess(float shininess) = 0;
    virtual HRESULT SetAmbientDiffuseTexture(IUnknown* materialTexture) = 0;
    virtual HRESULT SetSpecularTexture(IUnknown* materialTexture) = 0;
    virtual HRESULT SetNormalTexture(IUnknown* materialTexture) = 0;
    virtual HRESULT SetHeightTexture(IUnknown* materialTexture) = 0;
    virtual HRESULT SetHeightDeltaScale(float scale) = 0;
    virtual HRESULT SetHeightScale(float scale) = 0;
    virtual HRESULT SetAnisotropicFilter(bool on) = 0;
    virtual HRESULT SetAlphaTest(bool on) = 0;
    virtual HRESULT SetReceiveShadows(bool on) = 0;
  };
  struct IScene;
  struct IInstance;
  struct ILightSource;
  struct ISimpleSkyBox;
  struct ISimpleSkyInstance;
  struct ICullTreeNode;
  struct IVectorImageInstance3D;
  struct IVectorImageInstance2D;
  // S_OK when the display format, back-buffer format, multisampling and D24S8 depth work.
  virtual HRESULT CheckDeviceSettings(uint32_t adapter, DisplayFormat format, bool windowed, uint32_t samples,
                                      uint32_t* qualityLevels) = 0;
  virtual HRESULT CreateDevice(HWND window, uint32_t adapter, const DisplayMode* mode, bool vsync,
                               uint32_t bufferCount, uint32_t samples, uint32_t quality, bool windowed) = 0;
  virtual HRESULT DestroyDevice() = 0;
  // Null: the back buffer. A texture target is finished (copied into the texture with its
  // mipmaps) by the next call.
  virtual HRESULT SetRenderTarget(ITexture2D* target) = 0;

  // The resource, scene and 2D operations. Until the renderer implements one, its slot answers
  // E_NOTIMPL, so every caller sees a plain failure.
  virtual HRESULT CreateMeshTexTBN(const uint32_t* const* indexStreams, const uint32_t* counts, uint32_t indexCount,
                                   const float* positions, uint32_t positionStream, const float* tangents,
                                   uint32_t tangentStream, const float* binormals, uint32_t binormalStream,
                                   const float* normals, uint32_t normalStream, const float* texCoords,
                                   uint32_t texCoordStream, IMesh** out) {
    (void)indexStreams, (void)counts, (void)indexCount, (void)positions, (void)positionStream, (void)tangents,
        (void)tangentStream, (void)binormals, (void)binormalStream, (void)normals, (void)normalStream,
        (void)texCoords, (void)texCoordStream, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateMeshTexNormal(const uint32_t* const* indexStreams, const uint32_t* counts, uint32_t indexCount,
                                      const float* positions, uint32_t positionStream, const float* normals,
                                      uint32_t normalStream, const float* texCoords, uint32_t texCoordStream,
                                      IMesh** out) {
    (void)indexStreams, (void)counts, (void)indexCount, (void)positions, (void)positionStream, (void)normals,
        (void)normalStream, (void)texCoords, (void)texCoordStream, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateMeshTextured_1VB(const uint32_t* const* indexStreams, const uint32_t* counts,
                                         uint32_t indexCount, const float* positions, uint32_t positionStream,
                                         const float* texCoords, uint32_t texCoordStream, IMesh** out) {
    (void)indexStreams, (void)counts, (void)indexCount, (void)positions, (void)positionStream, (void)texCoords,
        (void)texCoordStream, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateMeshPure(const uint32_t* const* indexStreams, const uint32_t* counts, uint32_t indexCount,
                                 const float* positions, uint32_t positionStream, IMesh** out) {
    (void)indexStreams, (void)counts, (void)indexCount, (void)positions, (void)positionStream, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateTextures(uint32_t count, const Texture2DDesc* descs, const Texture2DLevelData* levels,
                                 ITexture2D** out) {
    (void)count, (void)descs, (void)levels, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateTexturesFromTransfer(IFileTransfer* transfer, const ItemIndexList* list, ITexture2D** out) {
    (void)transfer, (void)list, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateTexturesFromFileData(uint32_t count, const ImageFileSource* sources, ITexture2D** out) {
    (void)count, (void)sources, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateMaterialTexture(IMaterialTexture** out) { (void)out; return E_NOTIMPL; }
  virtual HRESULT CreateMaterialTexture2(IMaterialTexture** out) { (void)out; return E_NOTIMPL; }
  virtual HRESULT CreateStandardMaterial(IStandardMaterial** out) { (void)out; return E_NOTIMPL; }
  virtual HRESULT CreateVectorImage(uint32_t count, const VectorPrimitive* primitives, IVectorImage** out) {
    (void)count, (void)primitives, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateVectorImagesFromTransfer(IFileTransfer* transfer, const ItemIndexList* list,
                                                 IVectorImage** out) {
    (void)transfer, (void)list, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT SetClearColor(float r, float g, float b) { (void)r, (void)g, (void)b; return E_NOTIMPL; }
  virtual HRESULT CreateInstance(IMesh* mesh, IInstance** out) { (void)mesh, (void)out; return E_NOTIMPL; }
  virtual HRESULT CreateSimpleSkyInstance(IMesh* mesh, ISimpleSkyInstance** out) {
    (void)mesh, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateVectorImageInstance3D(IVectorImage* image, IVectorImageInstance3D** out) {
    (void)image, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateVectorImageInstance2D(IVectorImage* image, IVectorImageInstance2D** out) {
    (void)image, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT CreateLightSource(ILightSource** out) { (void)out; return E_NOTIMPL; }
  virtual HRESULT CreateSimpleSkyBox(ISimpleSkyBox** out) { (void)out; return E_NOTIMPL; }
  virtual HRESULT CreateCullTreeNode(ICullTreeNode** out) { (void)out; return E_NOTIMPL; }
  virtual HRESULT CreateScene(IScene** out) { (void)out; return E_NOTIMPL; }
  virtual HRESULT RenderScene(IScene* scene) { (void)scene; return E_NOTIMPL; }
  virtual HRESULT CreateFont(const FontCreateDesc* desc, IFont** out) { (void)desc, (void)out; return E_NOTIMPL; }
  virtual HRESULT CreateFontsFromTransfer(IFileTransfer* transfer, const ItemIndexList* list, IFont** out) {
    (void)transfer, (void)list, (void)out;
    return E_NOTIMPL;
  }
  virtual HRESULT DrawPoints(uint32_t count, const Vertex2D* vertices, bool transparent, float pointSize,
                             const Rect* clip) {
    (void)count, (void)vertices, (void)transparent, (void)pointSize, (void)clip;
    return E_NOTIMPL;
  }
  virtual HRESULT DrawLines(uint32_t count, const Vertex2D* vertices, const int32_t* endFlags, int32_t blend,
                            int32_t antialiased, const Rect* clip) {
    (void)count, (void)vertices, (void)endFlags, (void)blend, (void)antialiased, (void)clip;
    return E_NOTIMPL;
  }
  virtual HRESULT DrawPolygons(uint32_t count, const Vertex2D* vertices, const uint8_t* endFlags, bool blend,
                               const Rect* clip) {
    (void)count, (void)vertices, (void)endFlags, (void)blend, (void)clip;
    return E_NOTIMPL;
  }
  virtual HRESULT DrawCirclePoints(uint32_t count, const Circle2D* circles, bool transparent, float pointSize,
                                   const Rect* clip) {
    (void)count, (void)circles, (void)transparent, (void)pointSize, (void)clip;
    return E_NOTIMPL;
  }
  virtual HRESULT DrawCircles(uint32_t count, const Circle2D* circles, bool transparent, bool antialiased,
                              const Rect* clip) {
    (void)count, (void)circles, (void)transparent, (void)antialiased, (void)clip;
    return E_NOTIMPL;
  }
  virtual HRESULT DrawFilledCircles(uint32_t count, const Circle2D* circles, bool transparent, const Rect* clip) {
    (void)count, (void)circles, (void)transparent, (void)clip;
    return E_NOTIMPL;
  }
  virtual HRESULT DrawTextures(uint32_t count, const Sprite2DRecord* records, const Rect* clip) {
    (void)count, (void)records, (void)clip;
    return E_NOTIMPL;
  }
  virtual HRESULT DrawSprites(uint32_t count, const SpriteFrameRecord* records, const Rect* clip) {
    (void)count, (void)records, (void)clip;
    return E_NOTIMPL;
  }
  virtual HRESULT DrawText(uint32_t count, const Text2DRecord* records, const Rect* clip) {
    (void)count, (void)records, (void)clip;
    return E_NOTIMPL;
  }
};

// A textured quad of IRenderer::DrawTextures.
struct Sprite2DRecord {
  Draw2DRecord head;
  IRenderer::ITexture2D* texture;
  uint8_t modulateAlpha;  // 1
  uint8_t additive;
  int32_t width, height;
  uint8_t flipU, flipV;
  const Rect* source;  // null: the whole texture
};

// A sprite cell of IRenderer::DrawSprites; frame index -1 is the whole texture.
struct SpriteFrameRecord {
  Draw2DRecord head;
  IRenderer::ITexture2D* texture;  // not owned
  uint8_t modulateAlpha;           // 1
  uint8_t additive;
  int32_t width, height;
  uint8_t flipU, flipV;
  int32_t frameColumns, frameRows, frameIndex;
};

// One line of text of IRenderer::DrawText.
struct Text2DRecord {
  Draw2DRecord head;
  const char* text;
  float scaleX, scaleY;
  IRenderer::IFont* font;
};
