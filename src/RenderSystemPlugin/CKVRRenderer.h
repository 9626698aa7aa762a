// The renderer plugin's main object: the Direct3D 9 device for the core's window, its frame,
// loss and reset, the adapters and checks, render targets and system text, the device
// resources and effects. Handed to the core as ICoreRenderer and found as IRenderer.
#pragma once

#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include <ICore.h>
#include <ILogger.h>
#include <IRenderer.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <windows.h>

#include <delegates.h>

#include "CParentPtr.h"
#include "CRefCount.h"
#include "device_resource_holder.h"
#include "effect.h"
#include "primitive_batch.h"
#include "renderer_test_hooks.h"

class ITextureTarget;
struct IFVectorImg;

// IRenderer's chain begins with its own IUnknown (one table for all four ids), beside the
// virtual IUnknown of CRefCount; the class's own overrides serve both.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winaccessible-base"
class CKVRRenderer : public CRefCount, public IRenderer {
 public:
  class CAdaptersInfo;
  class CAdapterDisplayModes;
  class CD3D9Texture2D;
  class CFont;
  class CD3D9MeshBase;
  class CD3D9MeshPure;
  class CD3D9MeshTextured_1VB;
  class CD3D9MeshTexNormal;
  class CD3D9MeshTexTBN;
  class CD3D9MaterialTexture;
  class CD3D9StandardMaterial;
  class CVectorImage;

  CKVRRenderer();
  ~CKVRRenderer() override;

  // IUnknown, ICommonPlugin
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return CRefCount::AddRef(); }
  ULONG Release() override { return CRefCount::Release(); }
  HRESULT GetEventSystem(IEventSystem** out) override;
  HRESULT SetCore(IUnknown* core) override;
  HRESULT SetLogger(IUnknown* logger) override;

  // ICoreRenderer
  HRESULT Initialize(HWND window, uint32_t adapter, const RenderSettings* settings) override;
  HRESULT Shutdown() override;
  HRESULT GetImageFileExtensions(const char** out) override;
  HRESULT IsTextureFormatSupported(uint32_t adapter, TextureFormat format) override;
  HRESULT GetAdaptersInfo(IAdaptersInfo** out) override;
  HRESULT GetAdapterDisplayModes(uint32_t adapter, IAdapterDisplayModes** out) override;
  HRESULT GetShaderVersions(uint32_t adapter, uint8_t out[4]) override;
  HRESULT SetDisplayMode(const DisplayMode* mode, bool vsync) override;
  HRESULT SetBackBufferCount(uint32_t count) override;
  HRESULT SetMultisampling(uint32_t samples, uint32_t quality) override;
  HRESULT SetFullscreen(bool fullScreen) override;
  HRESULT DrawLine(const Vertex2D ends[2]) override;
  HRESULT DrawRectangle(const Vertex2D corners[2]) override;
  HRESULT DrawSystemText(int32_t x, int32_t y, float r, float g, float b, float a, const char* text) override;
  HRESULT Present() override;

  // IRenderer
  HRESULT CheckDeviceSettings(uint32_t adapter, DisplayFormat format, bool windowed, uint32_t samples,
                              uint32_t* qualityLevels) override;
  HRESULT CreateDevice(HWND window, uint32_t adapter, const DisplayMode* mode, bool vsync, uint32_t bufferCount,
                       uint32_t samples, uint32_t quality, bool windowed) override;
  HRESULT DestroyDevice() override;
  HRESULT SetRenderTarget(ITexture2D* target) override;
  HRESULT CreateMeshTexTBN(const uint32_t* const* indexStreams, const uint32_t* counts, uint32_t indexCount,
                           const float* positions, uint32_t positionStream, const float* tangents,
                           uint32_t tangentStream, const float* binormals, uint32_t binormalStream,
                           const float* normals, uint32_t normalStream, const float* texCoords,
                           uint32_t texCoordStream, IMesh** out) override;
  HRESULT CreateMeshTexNormal(const uint32_t* const* indexStreams, const uint32_t* counts, uint32_t indexCount,
                              const float* positions, uint32_t positionStream, const float* normals,
                              uint32_t normalStream, const float* texCoords, uint32_t texCoordStream,
                              IMesh** out) override;
  HRESULT CreateMeshTextured_1VB(const uint32_t* const* indexStreams, const uint32_t* counts, uint32_t indexCount,
                                 const float* positions, uint32_t positionStream, const float* texCoords,
                                 uint32_t texCoordStream, IMesh** out) override;
  HRESULT CreateMeshPure(const uint32_t* const* indexStreams, const uint32_t* counts, uint32_t indexCount,
                         const float* positions, uint32_t positionStream, IMesh** out) override;
  HRESULT CreateTextures(uint32_t count, const Texture2DDesc* descs, const Texture2DLevelData* levels,
                         ITexture2D** out) override;
  HRESULT CreateTexturesFromTransfer(IFileTransfer* transfer, const ItemIndexList* list, ITexture2D** out) override;
  HRESULT CreateTexturesFromFileData(uint32_t count, const ImageFileSource* sources, ITexture2D** out) override;
  HRESULT CreateMaterialTexture(IMaterialTexture** out) override;
  HRESULT CreateMaterialTexture2(IMaterialTexture** out) override;
  HRESULT CreateStandardMaterial(IStandardMaterial** out) override;
  HRESULT CreateVectorImage(uint32_t count, const VectorPrimitive* primitives, IVectorImage** out) override;
  HRESULT CreateVectorImagesFromTransfer(IFileTransfer* transfer, const ItemIndexList* list,
                                         IVectorImage** out) override;
  HRESULT CreateFont(const FontCreateDesc* desc, IFont** out) override;
  HRESULT CreateFontsFromTransfer(IFileTransfer* transfer, const ItemIndexList* list, IFont** out) override;
  HRESULT DrawPoints(uint32_t count, const Vertex2D* vertices, bool transparent, float pointSize,
                     const Rect* clip) override;
  HRESULT DrawLines(uint32_t count, const Vertex2D* vertices, const uint32_t* codes, bool transparent,
                    bool antialiased, const Rect* clip) override;
  HRESULT DrawPolygons(uint32_t count, const Vertex2D* vertices, const uint8_t* codes, bool transparent,
                       const Rect* clip) override;
  HRESULT DrawCirclePoints(uint32_t count, const Circle2D* circles, bool transparent, float pointSize,
                           const Rect* clip) override;
  HRESULT DrawCircles(uint32_t count, const Circle2D* circles, bool transparent, bool antialiased,
                      const Rect* clip) override;
  HRESULT DrawFilledCircles(uint32_t count, const Circle2D* circles, bool transparent, const Rect* clip) override;
  HRESULT DrawTextures(uint32_t count, const Sprite2DRecord* records, const Rect* clip) override;
  HRESULT DrawSprites(uint32_t count, const SpriteFrameRecord* frames, const Rect* clip) override;
  HRESULT DrawText(uint32_t count, const Text2DRecord* texts, const Rect* clip) override;

  // "Fps Timer": resets a device that can be reset and tells the plugins.
  void TestStatus(IEvent* event);

  // The 3D variant of the description, compiled on first request and cached; null with the
  // failure code (remembered for failed compilations) when it is not usable.
  std::shared_ptr<CEffect_3D> GetEffect3D(const CEffect3DDesc& desc, HRESULT& result);

  // The 2D drawing mode (begun by the 2D draw operations); leaving it ends the 2D effect.
  HRESULT Begin2DMode(const Rect* clip);
  HRESULT End2DMode();
  // Clamps the clip to the display and points the caller's pointer at the clamped copy.
  void ClampClipRect(const Rect** clip);
  // True when every (x, y) pair, `stride` floats apart, lies outside one edge of the clip (or
  // of the display without one).
  bool IsOutsideClip(const Rect* clip, const float* xy, size_t count, size_t stride) const;
  // The texture behind an interface pointer when this renderer made it, otherwise null.
  ITextureTarget* OwnTexture(ITexture2D* texture);

  ILogger* GetLogger() const { return logger; }
  IDirect3DDevice9* GetDevice() const { return device; }
  ID3DXEffectPool* GetEffectPool() const { return pEffectPool; }
  HMODULE GetModule() const;
  D3DDEVTYPE GetDeviceType() const { return debug_mode ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL; }

 private:
  friend class CRendererTestHooks;
  friend class CAdaptersInfo;
  friend class CAdapterDisplayModes;
  friend class CEffect_2D;
  friend class CEffect_3DParticles;
  friend class CEffect_VectorImage;
  friend class CEffect_SkyBox;
  friend class CEffect_3D;
  friend class CDeviceResourceHolder;

  // Device creation and reset (CoreRenderer.cpp, device_status.cpp)
  HRESULT CreateDirect3DDevice(D3DPRESENT_PARAMETERS& parameters, UINT adapter, D3DDEVTYPE type);
  void FillPresentParameters(D3DPRESENT_PARAMETERS& parameters, const DisplayMode& mode, bool isWindowed,
                             uint32_t samples, uint32_t backBufferCount, bool vsync, uint32_t quality) const;
  void FillStoredPresentParameters(D3DPRESENT_PARAMETERS& parameters) const;
  HRESULT ResetDevice(D3DPRESENT_PARAMETERS* parameters);
  void RaiseDeviceLost();
  void RaiseRenderStatus(uint8_t status);
  HRESULT NoDevice(const char* file, int line) const;

  // 2D drawing (2D.cpp)
  HRESULT DrawBatch(PrimitiveBatch& batch, bool lines, uint32_t count, const Vertex2D* vertices, const void* codes,
                    UINT pass, const Rect* clip);
  void AppendQuad(const Sprite2DRecord& record, const D3DSURFACE_DESC& desc, const Rect* clip,
                  std::vector<TexturedVertex2D>& out) const;

  // Meshes (mesh.cpp): one procedure for the four layouts.
  struct MeshAttribute;
  HRESULT CreateMesh(CD3D9MeshBase* (*make)(CKVRRenderer*), uint32_t vertexBytes, const uint32_t* const* indexStreams,
                     const uint32_t* counts, uint32_t indexCount, const MeshAttribute* attributes,
                     uint32_t attributeCount, IMesh** out);

  // One loaded vector image item as an image of this renderer (vector_image.cpp).
  HRESULT BuildVectorImage(IFVectorImg* item, IVectorImage** out);

  // Textures and fonts (texture.cpp, font.cpp)
  HRESULT ReadTransferTexture(IUnknown* item, Texture2DDesc& desc, Texture2DLevelData& level,
                              std::vector<uint8_t>& buffer);

  // Device resources (device.cpp)
  HRESULT OnCreateDevice();
  HRESULT OnLostDevice();
  HRESULT OnResetDevice();
  HRESULT OnDestroyDevice();
  HRESULT CreateVertexDeclarations();
  void CreateRandomAnglesTexture(const D3DDISPLAYMODE& mode, IDirect3DTexture9*& staging);
  void Create2DShadowMap(const D3DDISPLAYMODE& mode);
  void CreateCubeShadowMap(const D3DDISPLAYMODE& mode, IDirect3DCubeTexture9*& staging);
  HRESULT UploadPoissonDisk();
  HRESULT CreateTextureTargetSurfaces();
  void ReleaseDefaultPoolResources();

 public:
  // Vertex declarations (created by OnCreateDevice in this order).
  IDirect3DVertexDeclaration9* decl_texture_quads = nullptr;
  // 0,1,2, 2,1,3 for each quad of a textured draw, grown as needed up to kQuadsPerDraw quads.
  static constexpr size_t kQuadsPerDraw = 16384;
  std::vector<uint16_t> quad_indices;
  IDirect3DVertexDeclaration9* decl_2D_primitives = nullptr;
  IDirect3DVertexDeclaration9* decl_3D_sprites = nullptr;
  IDirect3DVertexDeclaration9* decl_vector_image_points = nullptr;
  IDirect3DVertexDeclaration9* decl_vector_image_lines = nullptr;
  IDirect3DVertexDeclaration9* decl_mesh_pure = nullptr;
  IDirect3DVertexDeclaration9* decl_mesh_textured = nullptr;
  IDirect3DVertexDeclaration9* decl_mesh_tex_normal = nullptr;
  IDirect3DVertexDeclaration9* decl_mesh_tex_tbn = nullptr;

  D3DCOLOR clear_color = 0xFF000000;

 private:
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  std::unordered_set<CDeviceResourceHolder*> deviceResourceHolders;  // the live ones, unowned

 public:
  ID3DXEffectPool* pEffectPool = nullptr;
  CEffect_2D pEffect_2D;
  CEffect_3DParticles effect_3DParticles;
  CEffect_VectorImage effect_vector_image;
  // Failed compilations stay as entries without an effect, with their code.
  struct Effect3DEntry {
    std::shared_ptr<CEffect_3D> variant;
    HRESULT result = S_OK;
  };
  std::map<CEffect3DDesc, Effect3DEntry> effect3D_cache;
  CEffect_SkyBox effect_SkyBox;

 private:
  DisplayMode display_mode = {};
  uint8_t vertical_sync = 0;
  uint32_t buffer_count = 0;
  uint32_t sample_count = 0;
  uint32_t multisample_quality = 0;
  uint8_t windowed = 0;

 public:
  IDirect3DSurface9* back_buffer_color = nullptr;
  IDirect3DSurface9* back_buffer_depth = nullptr;
  IDirect3DSurface9* texture_target_color = nullptr;
  IDirect3DSurface9* texture_target_depth = nullptr;
  IDirect3DSurface9* resolve_surface = nullptr;
  ITexture2D* current_render_target = nullptr;
  IDirect3DSurface9** active_color_surface = &back_buffer_color;
  IDirect3DSurface9** active_depth_surface = &back_buffer_depth;

  uint8_t enable_2D_shadow_maps = 0;
  uint8_t enable_cube_shadow_maps = 0;
  uint8_t clip_2D_shadow_projection = 1;
  float sm_filter_scale = 1.0f;
  uint16_t sm_estimate_sample_count = 4, sm_overall_sample_count = 32;
  IDirect3DTexture9* sm_angles_texture = nullptr;
  uint16_t sm_angles_texture_res[2] = {64, 64};
  IDirect3DTexture9* shadow_map_2D_color = nullptr;
  IDirect3DTexture9* shadow_map_2D_depth = nullptr;
  IDirect3DSurface9* shadow_map_2D_color_surface = nullptr;
  IDirect3DSurface9* shadow_map_2D_depth_surface = nullptr;
  uint16_t _2D_sm_res[2] = {4096, 4096};
  IDirect3DCubeTexture9* cube_shadow_map = nullptr;
  IDirect3DSurface9* cube_shadow_map_faces[6] = {};
  IDirect3DSurface9* cube_shadow_map_depth = nullptr;
  IDirect3DCubeTexture9* cube_face_idx_texture = nullptr;
  uint16_t cube_sm_res = 2048;

  uint8_t effectBegun = 0;
  uint8_t in2DMode = 0;
  Rect clampedClip = {};
  PrimitiveBatch pending_lines;
  PrimitiveBatch pending_polygons;

  ID3DXFont* pSystemFont = nullptr;

 private:
  uint8_t debug_mode = 0;
  uint8_t no_shader_model_3 = 0;
  HWND window = nullptr;
  LONG stored_window_style = 0;

 public:
  D3DCAPS9 device_caps = {};

 private:
  ICore* core = nullptr;
  ILogger* logger = nullptr;

  // Direct3DCreate9 failed at construction, before a logger could take the entry.
  bool direct3d_create_failed = false;
  IEventDelegate* fps_timer_delegate = nullptr;
  CRendererTestHooks test_hooks{*this};
};
#pragma GCC diagnostic pop
