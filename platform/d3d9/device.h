// IDirect3DDevice9 on an OpenGL 3.3 core context made on the core's SDL window (or, on the
// recording backend, on nothing: the same validation, state and CPU-side resources, no pixels).
// Rendering goes into framebuffer objects stored top-down as Direct3D stores its targets, except
// that the back buffer and the automatic depth-stencil surface, while they are the targets, are
// drawn straight into the window's framebuffer (bottom row first), so Present copies nothing (see
// device_window.cpp). States are kept as Direct3D's state block and applied to GL lazily at draw
// time.
#pragma once

#include <SDL.h>
#include <d3d9.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "device_child.h"
#include "gl_api.h"
#include "gl_state_cache.h"
#include "program.h"
#include "resources.h"

namespace kvr_d3d9 {

class CDirect3D9;
struct Program;

inline constexpr UINT kPixelSamplers = 16;
inline constexpr UINT kVertexSamplers = 4;
inline constexpr UINT kSamplers = kPixelSamplers + kVertexSamplers;
inline constexpr UINT kStages = 8;
inline constexpr UINT kStreams = 16;
inline constexpr UINT kVsConstants = 256;
inline constexpr UINT kPsConstants = 224;

class CDevice final : public IDirect3DDevice9 {
 public:
  static HRESULT Create(CDirect3D9* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation, HWND window,
                        const D3DPRESENT_PARAMETERS& pp, IDirect3DDevice9** out);

  // ---- IUnknown ----
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // ---- device, swap chain, scene ----
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT EvictManagedResources() override;
  HRESULT GetDirect3D(IDirect3D9** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT GetSwapChain(UINT swapChain, IDirect3DSwapChain9** out) override;
  UINT GetNumberOfSwapChains() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const RGNDATA* dirty) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

  // ---- resources ----
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** texture, HANDLE* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            HANDLE* shared) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality,
                             BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                    DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const POINT* destPoint) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
  HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destination) override;
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;

  // ---- targets, viewport, scissor ----
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT GetScissorRect(RECT* rect) override;

  // ---- states ----
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT ValidateDevice(DWORD* passes) override;

  // ---- vertex input and drawing ----
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                 UINT stride) override;

  // ---- shaders ----
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;

  // ---- for the layer's own objects and host calls ----
  bool recording() const { return !m_hasGl; }
  const GlApi* gl() const { return m_hasGl ? &m_gl : nullptr; }
  void MakeCurrent();
  HWND window() const { return m_window; }
  UINT maxTextureSize() const { return m_maxTextureSize; }
  void ChildCreated(bool defaultPool);
  void ChildRetired(bool defaultPool);
  void ShaderRetired(uint64_t serial);  // drops the programs linked with that shader
  void SetLost(bool lost);
  // Reads a colour surface's pixels in Direct3D row order and its own format.
  HRESULT ReadSurface(CSurface* surface, void* out, UINT pitch);
  CSurface* backBuffer() const { return m_backBuffer.get(); }
  // After the GL texture of a target was written outside drawing (UnlockRect): its copy in the
  // window is stale.
  void TargetTextureWritten(CSurface* surface);
  // A GL buffer is going away: GL detaches it from the vertex array, so what SetupVertexInput
  // remembers of the attribute arrays no longer holds.
  void ForgetVertexInput();
  static CDevice* FromWindow(HWND window);
  static CDevice* FromInterface(IDirect3DDevice9* device);
  ULONG refs() const { return m_refs; }

 private:
  // Which copy of an implicit surface holds its content: its texture, the window's buffer, or both.
  struct WindowCopy {
    bool texture = true, window = false;
  };

  CDevice(CDirect3D9* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation, HWND window);
  ~CDevice();
  HRESULT InitGl();
  void DestroyGl();
  HRESULT CreateImplicitSurfaces();
  void ResetStates();
  void UpdateEnvLoss();
  bool lost() const { return m_loss != kNotLost; }

  // targets
  void BindTargets();  // the draw FBO with RT0 and the depth surface
  D3DVIEWPORT9 FullViewport() const;
  void BlitSurface(CSurface* src, const RECT& srcRect, CSurface* dst, const RECT& dstRect, bool linear);
  GLuint AttachForRead(CSurface* surface);  // binds the read FBO to a colour surface

  // the window's framebuffer as the back buffer and automatic depth-stencil surface
  void ChooseWindowTargets();
  bool DrawsToWindow(const CSurface* rt, const CSurface* ds) const;
  void TextureCurrent(CSurface* surface);  // brings a newer window copy into the texture
  void WindowCurrent(CSurface* surface);   // brings a newer texture into the window
  void CopyWindow(CSurface* surface, bool toWindow);
  WindowCopy* CopyState(const CSurface* surface);
  // The GL rectangle of a Direct3D one on the current target (the window stores its bottom row first).
  void TargetRect(LONG x, LONG y, LONG w, LONG h, GLint* out) const;

  // drawing
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* upVertices, UINT upStride, UINT upVertexCount,
               const void* upIndices, D3DFORMAT upIndexFormat, INT baseVertex, UINT startVertex, UINT startIndex,
               UINT minIndex, UINT numVertices, bool indexed);
  CVertexDeclaration* CurrentDeclaration() const;
  void DrawSequential(GLenum mode, UINT first, UINT count);
  void CountForFlush(uint64_t primitives);
  void ThrottleFrames();
  void DropFrameFences();
  void ApplyRenderStates();
  void ApplySamplers(Program& program);
  Program* SelectProgram(CVertexDeclaration* decl);
  void ApplyUniforms(Program& program, CVertexDeclaration* decl);
  bool SetupVertexInput(const Program& program, CVertexDeclaration* decl, GLuint upBuffer, UINT upStride);

  // ---- identity, references ----
  std::atomic<ULONG> m_refs{1};
  CDirect3D9* const m_d3d;
  const D3DDEVICE_CREATION_PARAMETERS m_creation;
  HWND const m_window;
  D3DPRESENT_PARAMETERS m_pp{};
  class SwapChain;
  std::unique_ptr<SwapChain> m_swapChain;
  UINT m_defaultPoolLive = 0;

  // ---- loss and scene ----
  enum Loss { kNotLost, kLost, kNotReset } m_loss = kNotLost;
  DWORD m_envLossFirst = 0, m_envLossLast = 0;
  bool m_envLoss = false, m_envLossActive = false, m_envLossDone = false;
  bool m_inScene = false;

  // ---- state block ----
  DWORD m_rs[KVR_D3DRS_COUNT];
  DWORD m_tss[kStages][KVR_D3DTSS_COUNT];
  DWORD m_samp[kSamplers][KVR_D3DSAMP_COUNT];
  Binding<DeviceChild> m_textureRefs[kSamplers];
  TextureData* m_textures[kSamplers] = {};
  D3DMATRIX m_world{}, m_view{}, m_projection{};
  D3DVIEWPORT9 m_viewport{};
  RECT m_scissor{};
  Binding<CSurface> m_renderTarget, m_depthStencil;
  std::unique_ptr<CSurface> m_backBuffer, m_autoDepth;
  Binding<CVertexDeclaration> m_declaration;
  DWORD m_fvf = 0;
  std::unordered_map<DWORD, CVertexDeclaration*> m_fvfDeclarations;
  struct Stream {
    Binding<CVertexBuffer> buffer;
    UINT offset = 0, stride = 0;
  } m_streams[kStreams];
  Binding<CIndexBuffer> m_indices;
  Binding<CVertexShader> m_vertexShader;
  Binding<CPixelShader> m_pixelShader;
  float m_vsConstants[kVsConstants][4] = {};
  float m_psConstants[kPsConstants][4] = {};
  bool m_vsConstantsDirty = true, m_psConstantsDirty = true;

  // ---- GL ----
  bool m_hasGl = false;
  GlApi m_gl;
  SDL_GLContext m_context = nullptr;
  UINT m_maxTextureSize = 16384;
  GLuint m_drawFbo = 0, m_readFbo = 0, m_resolveFbo = 0, m_vao = 0, m_upVertexBuffer = 0, m_upIndexBuffer = 0;
  bool m_softwareGl = false;  // Mesa's software rasterizer (see CountForFlush)
  static constexpr uint64_t kFlushTriangles = 2048;
  uint64_t m_unflushedTriangles = 0;
  // The fence after each of the last presented frames (see ThrottleFrames).
  static constexpr int kFramesAhead = 2;
  GLsync m_frameFences[kFramesAhead] = {};
  int m_nextFence = 0;
  // 0, 1, 2, ... for drawing triangle lists through indices (see DrawSequential).
  GLuint m_sequentialIndices = 0;
  uint64_t m_sequentialCount = 0;
  GLuint m_constantBuffers[2] = {};
  GLuint m_resolveTexture = 0;
  UINT m_resolveWidth = 0, m_resolveHeight = 0;
  bool m_targetsDirty = true;
  WindowCopy m_backCopy, m_depthCopy;
  bool m_windowTargets = false;    // the window's framebuffer can hold the back buffer and auto depth
  bool m_drawingToWindow = false;  // the bound draw targets are the window's
  GlStateCache m_glState;
  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> m_programs;
  Program* m_currentProgram = nullptr;  // the last choice, picked by m_currentProgramKey
  ProgramKey m_currentProgramKey;
  GLuint m_usedProgram = 0;  // what glUseProgram last made current (0: not known)
  GLuint m_boundTextures[kSamplers] = {};
  // What SetupVertexInput last gave each attribute location, so an unchanged layout makes no GL calls.
  struct VertexAttrib {
    bool known = false, array = false;  // array false: disabled, reading the generic (0, 0, 0, 1)
    GLuint buffer = 0;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    uintptr_t offset = 0;
    bool operator==(const VertexAttrib& o) const {
      return known == o.known && array == o.array && buffer == o.buffer && size == o.size && type == o.type &&
             normalized == o.normalized && stride == o.stride && offset == o.offset;
    }
  };
  static constexpr GLint kRememberedAttribs = 16;
  VertexAttrib m_attribs[kRememberedAttribs];
  GLenum m_boundTargets[kSamplers] = {};
};

// On Mesa's software rasterizer: warns once if the driver draws on threads of its own.
void WarnOfRasterizerThreads();

}  // namespace kvr_d3d9
