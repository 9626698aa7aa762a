// The Direct3D 9 subset of this system, on OpenGL 3.3 core: the interfaces the renderer and the
// D3DX layer call, under their Direct3D names. Implemented by the shared library kvr_d3d9, which
// exports only the calls marked KVR_D3D9_API; the interfaces are reached through their objects.
#pragma once

#include "d3d9caps.h"
#include "d3d9types.h"

// Gives a symbol default ELF visibility, so a function marked with it is exported from the shared
// library even when everything else is built hidden. The __attribute__ spelling ties this header
// to GCC-compatible compilers.
#define KVR_D3D9_API __attribute__((visibility("default")))

// Interface ids of this layer (values of our own; QueryInterface answers them and IID_IUnknown).
inline constexpr IID IID_IDirect3D9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x01}};
// Each id repeats IID_IDirect3D9's first three fields and the first seven bytes of Data4. Only the
// last byte differs, counting up from 0x01 to 0x0d in declaration order, so a new id needs an
// unused last byte to stay distinct. Being inline constexpr, each id has one definition however
// many files include it.
inline constexpr IID IID_IDirect3DDevice9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x02}};
inline constexpr IID IID_IDirect3DResource9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x03}};
inline constexpr IID IID_IDirect3DBaseTexture9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x04}};
inline constexpr IID IID_IDirect3DTexture9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x05}};
inline constexpr IID IID_IDirect3DCubeTexture9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x06}};
inline constexpr IID IID_IDirect3DSurface9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x07}};
inline constexpr IID IID_IDirect3DVertexBuffer9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x08}};
inline constexpr IID IID_IDirect3DIndexBuffer9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x09}};
inline constexpr IID IID_IDirect3DVertexDeclaration9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x0a}};
inline constexpr IID IID_IDirect3DVertexShader9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x0b}};
inline constexpr IID IID_IDirect3DPixelShader9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x0c}};
inline constexpr IID IID_IDirect3DSwapChain9 = {0x6b6e9a01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x39, 0x0d}};

// Declared ahead because IDirect3D9::CreateDevice and each GetDevice name the device, and the
// texture level methods hand out surfaces, before either interface is defined below.
struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct IDirect3DSwapChain9;

// Its methods take vtable slots after IUnknown's in the order written, as in every interface here.
// Inserting or reordering a method therefore moves the slots that already compiled callers use.
struct IDirect3D9 : IUnknown {
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
  // Pairs with EnumAdapterModes, which takes the same adapter and format plus a mode index and
  // writes one D3DDISPLAYMODE through out.
  virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
  virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) = 0;
  // Like CheckDeviceFormat and CheckDepthStencilMatch below, it has no out parameter, so the
  // HRESULT alone carries the answer.
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                  BOOL windowed) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
  // Unlike the other Check calls, it also writes a value, through qualityLevels.
  virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels) = 0;
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  virtual HMONITOR GetAdapterMonitor(UINT adapter) = 0;
  // parameters is not const, so the call may write back into the caller's D3DPRESENT_PARAMETERS.
  // The device arrives through the last argument.
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;
};

// Base of textures, surfaces and vertex and index buffers, which GetType tells apart at run time.
// Vertex declarations, shaders and swap chains derive straight from IUnknown and lack these
// methods.
struct IDirect3DResource9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual DWORD SetPriority(DWORD priority) = 0;
  virtual DWORD GetPriority() = 0;
  virtual void PreLoad() = 0;
  virtual D3DRESOURCETYPE GetType() = 0;
};

// Holds what 2D and cube textures share, so SetTexture and UpdateTexture can take either kind
// through this type.
struct IDirect3DBaseTexture9 : IDirect3DResource9 {
  virtual DWORD SetLOD(DWORD lod) = 0;
  virtual DWORD GetLOD() = 0;
  virtual DWORD GetLevelCount() = 0;
  virtual HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) = 0;
  virtual D3DTEXTUREFILTERTYPE GetAutoGenFilterType() = 0;
  // Returns void, so the caller gets no sign of whether sub-levels were produced.
  virtual void GenerateMipSubLevels() = 0;
};

// Every per-level method takes the level index. A lock is ended by UnlockRect with that same
// level, not by the locked pointer.
struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
  virtual HRESULT AddDirtyRect(const RECT* rect) = 0;
};

// Per-surface methods take the face before the level. GetLevelDesc takes no face, and AddDirtyRect
// takes a face but no level.
struct IDirect3DCubeTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) = 0;
  virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                           DWORD flags) = 0;
  virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
  virtual HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) = 0;
};

struct IDirect3DSurface9 : IDirect3DResource9 {
  // The container is the texture or cube texture of a level surface, else the device.
  virtual HRESULT GetContainer(REFIID iid, void** container) = 0;
  // A surface is a single image, so its lock methods take no level or face.
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

struct IDirect3DVertexBuffer9 : IDirect3DResource9 {
  // offset and size select a byte range, and its address comes back through data. The index
  // buffer's Lock has the same shape.
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DIndexBuffer9 : IDirect3DResource9 {
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DVertexDeclaration9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // elements null: *count receives the element count including the end marker.
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;
};

// Shader objects hold the blob of kvr_shader_blob.h; GetFunction returns it.
struct IDirect3DVertexShader9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};
// Has the same methods as the vertex shader but is a separate type, so the compiler rejects a
// pixel shader passed where a vertex shader is expected.
struct IDirect3DPixelShader9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};

// Its Present takes a trailing flags argument that the device's Present lacks.
struct IDirect3DSwapChain9 : IUnknown {
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const RGNDATA* dirty,
                          DWORD flags) = 0;
  virtual HRESULT GetFrontBufferData(IDirect3DSurface9* destination) = 0;
  virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) = 0;
  virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) = 0;
};

// Creates every resource and holds the pipeline state. The vtable-order rule of IDirect3D9 applies
// here, so only a method added at the end keeps existing slots in place.
struct IDirect3DDevice9 : IUnknown {
  // ---- device, swap chain, scene ----
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT EvictManagedResources() = 0;
  virtual HRESULT GetDirect3D(IDirect3D9** d3d) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
  virtual HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) = 0;
  virtual HRESULT GetSwapChain(UINT swapChain, IDirect3DSwapChain9** out) = 0;
  virtual UINT GetNumberOfSwapChains() = 0;
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const RGNDATA* dirty) = 0;
  virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // count gives the number of D3DRECTs at rects. color, z and stencil each supply one value for
  // the whole clear.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;

  // ---- resources ----
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* shared) = 0;
  virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture9** texture, HANDLE* shared) = 0;
  // length is in bytes. The vertex buffer takes an FVF code where the index buffer instead takes a
  // D3DFORMAT for its index type.
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* shared) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE* shared) = 0;
  virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                     DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                            DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                            HANDLE* shared) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, HANDLE* shared) = 0;
  // Gives only a destination point, so the copy keeps the source size. StretchRect below takes two
  // rectangles and a filter and so can scale.
  virtual HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                const POINT* destPoint) = 0;
  // Takes base textures, so 2D and cube textures go through this one call.
  virtual HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) = 0;
  // Fills a destination surface that the caller supplies.
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) = 0;
  virtual HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destination) = 0;
  virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                              const RECT* destRect, D3DTEXTUREFILTERTYPE filter) = 0;
  virtual HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) = 0;

  // ---- targets, viewport, scissor ----
  virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
  // Color targets are indexed, so several can be bound at once. The depth-stencil surface is a
  // single separate binding.
  virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT SetScissorRect(const RECT* rect) = 0;
  virtual HRESULT GetScissorRect(RECT* rect) = 0;

  // ---- states ----
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  // Each Set call in this group has a Get twin with the same key, which writes the value through a
  // pointer.
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  // Samplers hold textures and sampler states, while texture stages carry their own stage states
  // through different calls and keys.
  virtual HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;
  virtual HRESULT ValidateDevice(DWORD* passes) = 0;

  // ---- vertex input and drawing ----
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) = 0;
  // A declaration and an FVF code are two ways to describe the vertex layout, and each has its own
  // setter and getter.
  virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
  virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) = 0;
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT GetFVF(DWORD* fvf) = 0;
  // stream picks one of several bindings; offset and stride locate vertices within buffer.
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) = 0;
  virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
  virtual HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) = 0;
  // Counts primitives, not vertices. With D3DPT_TRIANGLELIST a count of 10 reads 30 vertices from
  // startVertex; with a triangle strip it reads 12.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  // baseVertexIndex is signed and is added to each index read, so with base 100 an index of 5
  // fetches vertex 105. minVertexIndex and numVertices bound the vertices those indices reach.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                       UINT numVertices, UINT startIndex, UINT primitiveCount) = 0;
  // The UP forms read vertices, and indices in indexFormat, from caller memory through pointers
  // rather than from bound buffers.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                  UINT stride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                         UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                         const void* vertices, UINT stride) = 0;

  // ---- shaders ----
  virtual HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) = 0;
  virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
  virtual HRESULT GetVertexShader(IDirect3DVertexShader9** shader) = 0;
  // vector4fCount counts four-float registers, so data holds four times that many floats. For
  // example, start 4 with a count of 2 sets registers 4 and 5 from 8 floats. The pixel shader
  // constant calls take the same form.
  virtual HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT vector4fCount) = 0;
  virtual HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT vector4fCount) = 0;
  virtual HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) = 0;
  virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
  virtual HRESULT GetPixelShader(IDirect3DPixelShader9** shader) = 0;
  virtual HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT vector4fCount) = 0;
  virtual HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT vector4fCount) = 0;
};

// Plain pointer aliases under the Direct3D LP names; they add no reference counting.
typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DCubeTexture9* LPDIRECT3DCUBETEXTURE9;
typedef IDirect3DBaseTexture9* LPDIRECT3DBASETEXTURE9;
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;
typedef IDirect3DVertexDeclaration9* LPDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9* LPDIRECT3DVERTEXSHADER9;
typedef IDirect3DPixelShader9* LPDIRECT3DPIXELSHADER9;
typedef IDirect3DSwapChain9* LPDIRECT3DSWAPCHAIN9;

extern "C" {
// Null when sdkVersion is not D3D_SDK_VERSION (or a test made creation fail).
KVR_D3D9_API IDirect3D9* Direct3DCreate9(UINT sdkVersion);
}
