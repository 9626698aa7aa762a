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
#include <IFBitmapFont.h>
#include <VectorPrimitive.h>

struct IFile;
struct IFileTransfer;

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
inline constexpr IID IID_IRenderer_IScene = {0x66A43D0C, 0x3AEF, 0x4145, {0xA7, 0x43, 0x49, 0xFD, 0x4D, 0xC1, 0xEB, 0x51}};
inline constexpr IID IID_IRenderer_IInstanceTransform = {
    0x70BB5CE9, 0xB4B6, 0x49BF, {0xB7, 0xCA, 0x05, 0xD4, 0xF7, 0x4C, 0x98, 0xEB}};
inline constexpr IID IID_IRenderer_IInstanceVisible = {
    0xEE183F68, 0xB0F7, 0x49DD, {0x89, 0xDA, 0x85, 0xED, 0xCF, 0xE4, 0x8E, 0x8E}};
inline constexpr IID IID_IRenderer_IInstanceCulling = {
    0xF6A888D0, 0xB786, 0x4B26, {0xAE, 0xD4, 0xBB, 0x90, 0x78, 0x98, 0x3F, 0x82}};
inline constexpr IID IID_IRenderer_IInstanceFill = {
    0xC9357E7B, 0x8F89, 0x4F44, {0x88, 0x94, 0x42, 0x34, 0xC8, 0x81, 0xE8, 0x60}};
inline constexpr IID IID_IRenderer_IInstanceFaceCull = {
    0xFFB91518, 0x7225, 0x4D21, {0x93, 0x7C, 0x5C, 0xA9, 0x85, 0x73, 0xC2, 0xBE}};
inline constexpr IID IID_IRenderer_IInstanceBase = {
    0x43563E6B, 0xE730, 0x4E69, {0x9E, 0xD7, 0x8B, 0x1C, 0x27, 0x73, 0xD9, 0xA1}};
inline constexpr IID IID_IRenderer_IInstance = {
    0xAED1EA2E, 0xFC2F, 0x4BF1, {0x89, 0x13, 0x7C, 0x3E, 0xA4, 0x8B, 0xD1, 0x68}};
inline constexpr IID IID_IRenderer_ISimpleSkyInstance = {
    0x05A8B46C, 0x5C82, 0x457A, {0xB8, 0x00, 0xE4, 0xC2, 0x58, 0xCF, 0xB1, 0x93}};
inline constexpr IID IID_IRenderer_IVectorImageInstance3D = {
    0x5B7D59C2, 0x0894, 0x498D, {0xAB, 0xD2, 0x83, 0xB3, 0x82, 0xC7, 0x32, 0x3E}};
inline constexpr IID IID_IRenderer_IVectorImageInstance2D = {
    0x4D573696, 0x661B, 0x4B01, {0x83, 0xD4, 0x2D, 0x75, 0xA6, 0x68, 0xCD, 0x23}};
inline constexpr IID IID_IRenderer_ILightSource = {
    0x90F9972E, 0x786D, 0x441D, {0xB3, 0xF5, 0x6F, 0x76, 0x12, 0xB8, 0xFB, 0x9F}};
inline constexpr IID IID_IRenderer_ICullTreeNode = {
    0x52C52068, 0x8A65, 0x49A8, {0xB3, 0xBB, 0x84, 0xCF, 0x86, 0x68, 0xCA, 0x89}};
inline constexpr IID IID_IRenderer_ISimpleSkyBox = {
    0x6E051729, 0x48A9, 0x4B8D, {0x92, 0x61, 0x63, 0xB5, 0xB1, 0x39, 0x8B, 0xB7}};

// A clip or source rectangle in pixels; right and bottom are exclusive.
struct Rect {
  int32_t left, top, right, bottom;
};

// A circle (an ellipse when the radii differ) of `segments` points in the centre's colour.
struct Circle2D {
  Vertex2D centre;
  float radiusX;
  float radiusY;
  uint32_t segments;
};

// Width or height 0 takes the image's size in file loads; mip levels 0 is a complete chain for raw
// data and the file's own count for file loads, 0xFFFFFFFF a complete chain; format a
// TextureFormat code, 0 for none.
struct Texture2DDesc {
  uint32_t width;
  uint32_t height;
  uint32_t mipLevels;
  uint32_t format;
};

// One mip level of raw data: pixels from the first row (may be null) and the row pitch in bytes.
// A8R8G8B8 pixels are the bytes R, G, B, A.
struct Texture2DLevelData {
  void* pixels;
  uint32_t pitch;
};

// One image file to load: a description (null for all zero) and a stream at its first byte.
struct ImageFileSource {
  const Texture2DDesc* desc;
  IFile* stream;
};

// A selection of items of a file transfer by their index.
struct ItemIndexList {
  const uint32_t* indices;
  uint32_t count;
};

// The head of the 2D draw records: colour, top-left position, a clockwise rotation in radians
// about the pivot (two floats in back-buffer pixels, or null for the quad's own centre).
struct Draw2DRecord {
  float r, g, b, a;
  int32_t x, y;
  float angle;
  const float* pivot;
};

// A light's kind; the light passes treat any other stored value as a point light.
enum LightType : uint32_t { LIGHT_TYPE_POINT = 0, LIGHT_TYPE_DIRECTIONAL = 1 };

struct IRenderer : public ICoreRenderer {
  // A texture of this renderer; it can also be a render target (level 0 in A8R8G8B8).
  struct ITexture2D : public virtual IUnknown {
    // The device texture's level count, size and format code.
    virtual HRESULT GetInfo(Texture2DDesc* out) = 0;
    // The description stored at creation.
    virtual HRESULT GetDesc(Texture2DDesc* out) = 0;
    // Mode 0 read, 1 write, 2 both; A8R8G8B8 levels are handed out as R, G, B, A. One level at a
    // time, until Unmap of the same level.
    virtual HRESULT Map(uint32_t level, uint32_t mode, Texture2DLevelData* out) = 0;
    virtual HRESULT Unmap(uint32_t level) = 0;
  };

  // A bitmap font: one texture with all glyphs and the glyph table of codes 32 and up.
  struct IFont : public virtual IUnknown {
    virtual HRESULT GetTexture(ITexture2D** out) = 0;
    // Unscaled: the sum of the glyph widths and the tallest glyph.
    virtual HRESULT MeasureText(const char* text, uint32_t* width, uint32_t* height) = 0;
  };

  // A textured quad; sourceRect in texels, null for the whole texture.
  struct Sprite2DRecord {
    Draw2DRecord head;
    ITexture2D* texture;
    uint8_t modulateAlpha;  // 1: texture alpha times record alpha
    uint8_t additive;       // 1: the destination is added to
    int32_t width;
    int32_t height;
    uint8_t flipU;
    uint8_t flipV;
    const Rect* sourceRect;
  };

  // A sprite-sheet cell: columns x rows cells, row by row; frame 0xFFFFFFFF is the whole texture.
  struct SpriteFrameRecord {
    Draw2DRecord head;
    ITexture2D* texture;
    uint8_t modulateAlpha;
    uint8_t additive;
    int32_t width;
    int32_t height;
    uint8_t flipU;
    uint8_t flipV;
    uint32_t columns;
    uint32_t rows;
    uint32_t frameIndex;
  };

  // One line of 8-bit text from (x, y), each glyph scaled; a null text is skipped.
  struct Text2DRecord {
    Draw2DRecord head;
    const char* text;
    float scaleX;
    float scaleY;
    IFont* font;
  };

  // Made once from its primitives; drawn through the vector image instances of a scene.
  struct IVectorImage : public virtual IUnknown {};
  // A triangle list for instances; holds no operation of its own.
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

  // A camera-facing particle quad handed to a scene: world-space centre, a texture of this
  // renderer, colour 0 to 1, blend 0 alpha blending or else additive, size in view-space units
  // and rotation in radians. The record does not own its texture; the scene takes its own
  // reference when the records are set.
  struct BillboardRecord {
    float x, y, z;
    ITexture2D* texture;
    float r, g, b, a;
    uint8_t additive;
    uint8_t reserved[3];
    float width;
    float height;
    float angle;
  };

  // Instance options, one setting each. Instance interfaces derive from them virtually, so a
  // client reaches each option through QueryInterface or through the interface itself.
  // A 4x3 matrix is twelve floats: the first three columns of the four rows of a row-major
  // matrix for row vectors, the fourth column being (0, 0, 0, 1).
  struct IInstanceTransform : public virtual IUnknown {
    virtual HRESULT SetTransform(const float world4x3[12]) = 0;
  };
  struct IInstanceVisible : public virtual IUnknown {
    virtual HRESULT SetVisible(bool visible) = 0;
  };
  // When on, the instance's box is tested against the view volume before it is drawn.
  struct IInstanceCulling : public virtual IUnknown {
    virtual HRESULT SetCulling(bool culling) = 0;
  };
  struct IInstanceFill : public virtual IUnknown {
    virtual HRESULT SetWireframe(bool wireframe) = 0;
  };
  // 0 none, 1 clockwise, 2 counter-clockwise; other values keep the current mode.
  struct IInstanceFaceCull : public virtual IUnknown {
    virtual HRESULT SetFaceCull(int32_t mode) = 0;
  };
  struct IInstanceBase : public virtual IInstanceTransform,
                         public virtual IInstanceVisible,
                         public virtual IInstanceCulling,
                         public virtual IInstanceFill,
                         public virtual IInstanceFaceCull {
    // The mesh's model-space box; S_FALSE when it was never computed.
    virtual HRESULT GetBoundingBox(float minimum[3], float maximum[3]) = 0;
    virtual HRESULT Reserved1(uint32_t unused) = 0;
  };
  // A mesh placed in scenes; drawn only with a standard material.
  struct IInstance : public virtual IInstanceBase {
    virtual HRESULT SetMaterial(IUnknown* material) = 0;
    virtual HRESULT SetCastShadow(bool cast) = 0;
  };
  // One textured piece of a sky box; drawn only with a texture and a textured single-buffer mesh.
  struct ISimpleSkyInstance : public virtual IInstanceBase {
    virtual HRESULT SetTexture(ITexture2D* texture) = 0;
  };
  // A vector image placed in a scene's 3D space by its world matrix.
  struct IVectorImageInstance3D : public virtual IInstanceTransform,
                                  public virtual IInstanceVisible,
                                  public virtual IInstanceCulling {};
  // A vector image drawn over the scene at a pixel position and size.
  struct IVectorImageInstance2D : public virtual IInstanceVisible, public virtual IInstanceCulling {
    virtual HRESULT SetPosition(float x, float y) = 0;
    virtual HRESULT SetSize(float size) = 0;
  };

  // A record of light settings, read by the light passes at every scene rendering.
  struct ILightSource : public virtual IUnknown {
    virtual HRESULT SetType(LightType type) = 0;
    virtual HRESULT SetPosition(const float position[3]) = 0;
    // Stored normalised.
    virtual HRESULT SetDirection(const float direction[3]) = 0;
    virtual HRESULT SetRange(float range) = 0;
    virtual HRESULT SetConstantAttenuation(float factor) = 0;
    virtual HRESULT SetLinearAttenuation(float factor) = 0;
    virtual HRESULT SetQuadraticAttenuation(float factor) = 0;
    virtual HRESULT SetDiffuse(const float rgb[3]) = 0;
    virtual HRESULT SetSpecular(const float rgb[3]) = 0;
    virtual HRESULT SetEnabled(bool enabled) = 0;
    virtual HRESULT SetCastShadow(bool cast) = 0;
  };

  // A box with child nodes, kept by a scene as its root. Add operations of the renderer's
  // containers hand out a membership handle (IUnknown only): the item stays in the container
  // until the handle's last Release.
  struct ICullTreeNode : public virtual IUnknown {
    virtual HRESULT AddChild(ICullTreeNode* child, IUnknown** handle) = 0;
    virtual HRESULT SetBoundingBox(const float minimum[3], const float maximum[3]) = 0;
  };

  // The sky instances a scene draws first, in the order of addition.
  struct ISimpleSkyBox : public virtual IUnknown {
    virtual HRESULT AddInstance(ISimpleSkyInstance* instance, IUnknown** handle) = 0;
  };

  // What RenderScene draws: a camera, sky box, instances lit by lights, vector image instances
  // and the frame's particles. Camera space and projections are right-handed.
  struct IScene : public virtual IUnknown {
    // Null: S_FALSE, nothing changed.
    virtual HRESULT SetViewMatrix(const float view4x3[12]) = 0;
    virtual HRESULT SetViewLookAt(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX,
                                  float upY, float upZ) = 0;
    virtual HRESULT SetOrthoOffCenter(float left, float right, float bottom, float top, float zNear, float zFar) = 0;
    virtual HRESULT SetOrtho(float width, float height, float zNear, float zFar) = 0;
    virtual HRESULT SetPerspectiveOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar) = 0;
    virtual HRESULT SetPerspective(float width, float height, float zNear, float zFar) = 0;
    virtual HRESULT SetPerspectiveFov(float fovY, float aspect, float zNear, float zFar) = 0;
    // The camera's placement in world space (the inverse view) as a 4x3 matrix. Null: S_FALSE.
    virtual HRESULT GetInverseViewMatrix(float inverseView4x3[12]) = 0;
    virtual HRESULT GetProjectionMatrix(float projection[16]) = 0;
    // Pixel of a world point on the current viewport, pixel centres at +0.5; S_FALSE when it lies
    // outside the viewport or the depth range.
    virtual HRESULT ProjectPoint(const float point[3], float pixel[2]) = 0;
    // The world points of a pixel on the near and far planes.
    virtual HRESULT UnprojectPixel(const float pixel[2], float nearPoint[3], float farPoint[3]) = 0;
    virtual HRESULT SetCullTreeRoot(ICullTreeNode* root) = 0;
    virtual HRESULT AddInstance(IInstance* instance, IUnknown** handle) = 0;
    virtual HRESULT AddLight(ILightSource* light, IUnknown** handle) = 0;
    virtual HRESULT AddVectorImageInstance3D(IVectorImageInstance3D* instance, IUnknown** handle) = 0;
    virtual HRESULT AddVectorImageInstance2D(IVectorImageInstance2D* instance, IUnknown** handle) = 0;
    // An ISimpleSkyBox of this renderer, or null.
    virtual HRESULT SetSkyBox(IUnknown* skyBox) = 0;
    // Copies the records (each takes its own texture reference); drawn until the next call.
    virtual HRESULT SetParticles(uint32_t count, const BillboardRecord* records) = 0;
  };

  struct FontCreateDesc {
    ITexture2D* texture;
    const FontGlyph* glyphs;
    uint32_t glyphCount;
  };

  // S_OK when the display format, back-buffer format, multisampling and D24S8 depth work.
  virtual HRESULT CheckDeviceSettings(uint32_t adapter, DisplayFormat format, bool windowed, uint32_t samples,
                                      uint32_t* qualityLevels) = 0;
  virtual HRESULT CreateDevice(HWND window, uint32_t adapter, const DisplayMode* mode, bool vsync,
                               uint32_t bufferCount, uint32_t samples, uint32_t quality, bool windowed) = 0;
  virtual HRESULT DestroyDevice() = 0;
  // Null: the back buffer. A texture target is finished (copied into the texture with its
  // mipmaps) by the next call.
  virtual HRESULT SetRenderTarget(ITexture2D* target) = 0;

  // The operations below with a body answer E_NOTIMPL where the renderer does not implement them,
  // so their callers see a plain failure and the slot order holds.
  // Meshes: one vertex per triangle corner, each attribute taken through its index stream
  // (streams and counts as in MeshData: 0 positions, 1 normals, 2 texture coordinates); only
  // whole triangles of indexCount are used.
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
  // Each out entry gets a new texture or null; the result is the last failure, S_OK when none.
  virtual HRESULT CreateTextures(uint32_t count, const Texture2DDesc* descs, const Texture2DLevelData* levels,
                                 ITexture2D** out) = 0;
  virtual HRESULT CreateTexturesFromTransfer(IFileTransfer* transfer, const ItemIndexList* list,
                                             ITexture2D** out) = 0;
  virtual HRESULT CreateTexturesFromFileData(uint32_t count, const ImageFileSource* sources, ITexture2D** out) = 0;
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

  virtual HRESULT CreateFont(const FontCreateDesc* desc, IFont** out) = 0;
  // One font per listed item, or per bitmap-font item of the transfer without a list.
  virtual HRESULT CreateFontsFromTransfer(IFileTransfer* transfer, const ItemIndexList* list, IFont** out) = 0;

  // 2D drawing in back-buffer pixels; a null clip is the whole display.
  virtual HRESULT DrawPoints(uint32_t count, const Vertex2D* vertices, bool transparent, float pointSize,
                             const Rect* clip) = 0;
  // Codes per vertex: 0 go on, 1 end the strip, 2 end and close it.
  virtual HRESULT DrawLines(uint32_t count, const Vertex2D* vertices, const uint32_t* codes, bool transparent,
                            bool antialiased, const Rect* clip) = 0;
  // Codes per vertex: non-zero ends the polygon (a fan from its first vertex).
  virtual HRESULT DrawPolygons(uint32_t count, const Vertex2D* vertices, const uint8_t* codes, bool transparent,
                               const Rect* clip) = 0;
  virtual HRESULT DrawCirclePoints(uint32_t count, const Circle2D* circles, bool transparent, float pointSize,
                                   const Rect* clip) = 0;
  virtual HRESULT DrawCircles(uint32_t count, const Circle2D* circles, bool transparent, bool antialiased,
                              const Rect* clip) = 0;
  virtual HRESULT DrawFilledCircles(uint32_t count, const Circle2D* circles, bool transparent,
                                    const Rect* clip) = 0;
  // Adjacent records with the same texture and blend flags are drawn with one draw call.
  virtual HRESULT DrawTextures(uint32_t count, const Sprite2DRecord* records, const Rect* clip) = 0;
  virtual HRESULT DrawSprites(uint32_t count, const SpriteFrameRecord* frames, const Rect* clip) = 0;
  // All characters of one call go to one DrawTextures.
  virtual HRESULT DrawText(uint32_t count, const Text2DRecord* texts, const Rect* clip) = 0;
};
