// A private interface of the renderer's main object for tests, reached by QueryInterface with
// IID_IKvrRendererTestHooks: it switches the shadow maps on (nothing in the system does) and
// reaches the effects and the 3D variant cache. Not part of the engine's interfaces.
#pragma once

#include <IRenderer.h>

#include "effect3D_desc.h"
#include "vector_image_batch.h"

struct ID3DXEffect;
struct IDirect3DDevice9;
struct IDirect3DTexture9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct HWND__;
class CKVRRenderer;
struct ICore;

// What a standard material holds; the texture slots are not referenced.
struct KvrStandardMaterialValues {
  int32_t lightingModel, normalTechnique, parallaxTechnique;
  float ambient[4], diffuse[3], specular[3], shininess;
  IUnknown* textures[4];  // ambient-diffuse, specular, normal, height
  float heightDeltaScale, heightScale;
  uint32_t texFilter, alphaTest, alphaRef, alphaFunc;
  uint8_t receiveShadows;
};

// The buffers (not referenced) and batches of a vector image.
struct KvrVectorImageParts {
  IDirect3DVertexBuffer9* points;
  IDirect3DVertexBuffer9* lines;
  IDirect3DVertexBuffer9* bezier;
  IDirect3DIndexBuffer9* indices;
  const VectorImageBatch* batches;
  uint32_t batchCount;
};

// What a scene object holds, by kind: 1 scene, 2 mesh instance, 3 sky instance, 4 3D and 5 2D
// vector image instance, 6 light, 7 cull tree node, 8 simple sky box. Pointers are not
// referenced; `counts` are the list lengths (scene: instances, lights, 3D and 2D vector image
// instances; node: children; sky box: sky instances).
struct KvrSceneObjectValues {
  uint32_t kind;
  float world[16];
  uint8_t visible, culling, castShadow;
  uint32_t fillMode, cullMode;
  IUnknown* mesh;
  IUnknown* material;
  IUnknown* texture;
  IUnknown* image;
  float boxMin[3], boxMax[3];
  uint8_t boxValid;
  float position2D[2], size2D;
  uint32_t lightType;
  float lightPosition[3], direction[3], range, attenuation[3], diffuse[3], specular[3];
  uint8_t enabled;
  float view[16], inverseView[16], projection[16], inverseProjection[16];
  uint8_t rebuild, shadowBoundsValid;
  uint32_t counts[4];
  IUnknown* skyBox;
  IUnknown* cullTreeRoot;
};

// One entry of a scene's draw list: lists 0 2D shadow, 1 cube shadow, 2 first light, 3 additional
// light. Pointers are not referenced. Setup kinds are the command classes in their order:
// 0 vertex declaration, 1 stream source, 2 render state, 3 draw, 4 int, 5 float, 6 float array,
// 7 vector, 8 matrix, 9 2D shadow map matrix, 10 normal transform, 11 texture, 12 texture size.
struct KvrDrawCallValues {
  uint32_t entryCount;  // entries in the list
  uint32_t buildCount;  // builds of the scene's lists so far
  uint8_t skip;
  IUnknown* instance;
  IUnknown* material;
  ID3DXEffect* effect;
  uint32_t pass, beginFlags, primitiveCount;
  uint8_t skipBegin, skipEnd, skipBeginPass, skipEndPass;
  uint32_t setupCount[3];  // state, parameter, texture setups
  uint8_t setupKind[3][16], setupSkip[3][16];
  char parameter[3][16][40];  // the parameter an effect command sets
};

inline constexpr IID IID_IKvrRendererTestHooks = {
    0x4b565254, 0x4553, 0x5448, {0x4f, 0x4f, 0x4b, 0x53, 0x00, 0x00, 0x00, 0x01}};

struct IKvrRendererTestHooks : public IUnknown {
  // Before the device is created: the shadow switches and sizes (2D map, cube edge, angles texture).
  virtual HRESULT SetShadowMaps(bool enable2D, bool enableCube, uint16_t width2D, uint16_t height2D,
                                uint16_t cubeEdge, uint16_t anglesWidth, uint16_t anglesHeight) = 0;
  virtual HRESULT GetShadowFlags(bool* enable2D, bool* enableCube) = 0;
  // Before the device is created: whether the 2D shadow projection is clipped to the camera's
  // view volume, and the scale of the shadow filter's taps in texels (finite, above 0).
  virtual HRESULT SetShadowSettings(bool clip2DProjection, float filterScale) = 0;
  // Fixed effects by index: 0 2D, 1 particles, 2 vector image, 3 sky box. Not referenced.
  virtual ID3DXEffect* GetFixedEffect(int index) = 0;
  // The variant's effect (not referenced) or null, its result, and the cache size.
  virtual ID3DXEffect* GetEffect3D(const CEffect3DDesc& desc, HRESULT* result) = 0;
  virtual uint32_t GetEffect3DCacheSize() = 0;
  // The default-pool resources the renderer holds now (back-buffer surfaces not counted).
  virtual uint32_t CountShadowResources() = 0;
  virtual IDirect3DDevice9* GetDevice() = 0;
  virtual HWND__* GetWindow() = 0;
  // A managed texture of this renderer that can be a render target (levels 0: the full chain;
  // format a D3DFORMAT value), and the Direct3D texture behind such a texture (not referenced).
  virtual HRESULT CreateTargetTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                      IRenderer::ITexture2D** out) = 0;
  virtual IDirect3DTexture9* GetD3DTexture(IRenderer::ITexture2D* texture) = 0;
  // Compiles the variant outside the cache and discards it (for timing the compiler).
  virtual HRESULT CompileEffect3D(const CEffect3DDesc& desc) = 0;
  // The core the renderer was given (not referenced), so tests reach its file system.
  virtual ICore* GetCore() = 0;
  // A mesh's vertex buffer (not referenced), triangle count and layout (0 positions only,
  // 1 textured, 2 with normals, 3 with a tangent frame); E_INVALIDARG for another object.
  virtual HRESULT GetMeshBuffer(IRenderer::IMesh* mesh, IDirect3DVertexBuffer9** buffer, uint32_t* triangles,
                                uint32_t* layout) = 0;
  virtual HRESULT ReadStandardMaterial(IRenderer::IStandardMaterial* material, KvrStandardMaterialValues* out) = 0;
  // The texture a material texture holds (not referenced), or null.
  virtual IRenderer::ITexture2D* GetMaterialTextureTexture(IRenderer::IMaterialTexture* texture) = 0;
  virtual HRESULT GetVectorImageParts(IRenderer::IVectorImage* image, KvrVectorImageParts* out) = 0;
  // E_INVALIDARG for an object that is not a scene object of the renderer (scene/scene_test_hooks.cpp).
  virtual HRESULT ReadSceneObject(IUnknown* object, KvrSceneObjectValues* out) = 0;
  // The mesh box routine itself, for objects CreateInstance refuses; S_FALSE with zeros when no
  // box came out.
  virtual HRESULT ComputeMeshBox(IRenderer::IMesh* mesh, float minimum[3], float maximum[3]) = 0;
  // Entry `index` of a scene's draw list (scene/render_path_test_hooks.cpp); with an index past
  // the end only the counts are filled, and S_FALSE comes back.
  virtual HRESULT ReadDrawCall(IRenderer::IScene* scene, uint32_t list, uint32_t index, KvrDrawCallValues* out) = 0;
  // One step of the render path on a scene whose lists were built, for the benchmarks: 0 the
  // visibility of `list` with the scene's view x projection, 1 its state sharing, 2 its execution,
  // 3 the rebuild of all four lists.
  virtual HRESULT RunDrawListStep(IRenderer::IScene* scene, uint32_t list, uint32_t step) = 0;
  // The render path's 2D light view, 2D light projection and cube shadow matrix (row-major).
  virtual HRESULT ReadShadowMatrices(IRenderer::IScene* scene, float lightView2D[16], float lightProjection2D[16],
                                     float cubeShadowMatrix[16]) = 0;
};

// The main object's implementation: a member that shares the renderer's count.
class CRendererTestHooks : public IKvrRendererTestHooks {
 public:
  explicit CRendererTestHooks(CKVRRenderer& renderer) : renderer_(renderer) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT SetShadowMaps(bool enable2D, bool enableCube, uint16_t width2D, uint16_t height2D, uint16_t cubeEdge,
                        uint16_t anglesWidth, uint16_t anglesHeight) override;
  HRESULT GetShadowFlags(bool* enable2D, bool* enableCube) override;
  HRESULT SetShadowSettings(bool clip2DProjection, float filterScale) override;
  ID3DXEffect* GetFixedEffect(int index) override;
  ID3DXEffect* GetEffect3D(const CEffect3DDesc& desc, HRESULT* result) override;
  uint32_t GetEffect3DCacheSize() override;
  uint32_t CountShadowResources() override;
  IDirect3DDevice9* GetDevice() override;
  HWND__* GetWindow() override;
  HRESULT CreateTargetTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                              IRenderer::ITexture2D** out) override;
  IDirect3DTexture9* GetD3DTexture(IRenderer::ITexture2D* texture) override;
  HRESULT CompileEffect3D(const CEffect3DDesc& desc) override;
  ICore* GetCore() override;
  HRESULT GetMeshBuffer(IRenderer::IMesh* mesh, IDirect3DVertexBuffer9** buffer, uint32_t* triangles,
                        uint32_t* layout) override;
  HRESULT ReadStandardMaterial(IRenderer::IStandardMaterial* material, KvrStandardMaterialValues* out) override;
  IRenderer::ITexture2D* GetMaterialTextureTexture(IRenderer::IMaterialTexture* texture) override;
  HRESULT GetVectorImageParts(IRenderer::IVectorImage* image, KvrVectorImageParts* out) override;
  HRESULT ReadSceneObject(IUnknown* object, KvrSceneObjectValues* out) override;
  HRESULT ComputeMeshBox(IRenderer::IMesh* mesh, float minimum[3], float maximum[3]) override;
  HRESULT ReadDrawCall(IRenderer::IScene* scene, uint32_t list, uint32_t index, KvrDrawCallValues* out) override;
  HRESULT RunDrawListStep(IRenderer::IScene* scene, uint32_t list, uint32_t step) override;
  HRESULT ReadShadowMatrices(IRenderer::IScene* scene, float lightView2D[16], float lightProjection2D[16],
                             float cubeShadowMatrix[16]) override;

 private:
  CKVRRenderer& renderer_;
};
