// Device lifetime, the GL context, Present, Reset, the scene rules and device loss.
#include "device.h"

#include <kvr_win32_host.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "direct3d9.h"
#include "layer_state.h"
#include "program.h"

namespace kvr_d3d9 {

namespace {

// Holds every device that Create finished, guarded by g_registryMutex. The lookups search this
// list, and the destructor removes the device's entry before any teardown.
std::mutex g_registryMutex;
std::vector<CDevice*> g_devices;

// The layer's own swap chain object: the device's only one, counted with the device.
}  // namespace

// AddRef and Release change the device's count, so a held swap chain keeps the device alive. The
// device's unique_ptr frees the swap chain. Every call forwards as swap chain 0.
class CDevice::SwapChain final : public IDirect3DSwapChain9 {
 public:
  explicit SwapChain(CDevice* device) : m_device(device) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDirect3DSwapChain9) {
      AddRef();
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return m_device->AddRef(); }
  ULONG Release() override { return m_device->Release(); }
  HRESULT Present(const RECT* s, const RECT* d, HWND w, const RGNDATA* r, DWORD) override {
    return m_device->Present(s, d, w, r);
  }
  HRESULT GetFrontBufferData(IDirect3DSurface9* destination) override {
    return m_device->GetFrontBufferData(0, destination);
  }
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) override {
    return m_device->GetBackBuffer(0, index, type, out);
  }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return m_device->GetDisplayMode(0, mode); }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
  }
  HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override {
    if (!parameters) return D3DERR_INVALIDCALL;
    *parameters = m_device->m_pp;
    return D3D_OK;
  }

 private:
  CDevice* const m_device;
};

// KVR_LOSE_DEVICE=first-last arms a simulated loss over that frame range, ends included. A value
// that does not scan as two numbers, or one such as 120-100, leaves the loss unarmed. The AddRef
// on d3d is undone at the end of the destructor.
CDevice::CDevice(CDirect3D9* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation, HWND window)
    : m_d3d(d3d), m_creation(creation), m_window(window), m_swapChain(new SwapChain(this)) {
  d3d->AddRef();
  ++LiveCounters().devices;
  if (const char* env = std::getenv("KVR_LOSE_DEVICE")) {
    unsigned first = 0, last = 0;
    if (std::sscanf(env, "%u-%u", &first, &last) == 2 && first <= last) {
      m_envLoss = true;
      m_envLossFirst = first;
      m_envLossLast = last;
    }
  }
}

HRESULT CDevice::Create(CDirect3D9* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation, HWND window,
                        const D3DPRESENT_PARAMETERS& pp, IDirect3DDevice9** out) {
  // The count starts at 1, so on failure the Release below deletes the half-made device.
  // Registration happens only after success, so the lookups never see such a device.
  CDevice* device = new CDevice(d3d, creation, window);
  device->m_pp = pp;
  device->m_hasGl = CurrentBackend() == KVR_D3D9_BACKEND_GL;
  HRESULT hr = device->m_hasGl ? device->InitGl() : D3D_OK;
  // The surfaces are made after the context, which they may need for their GL objects.
  if (SUCCEEDED(hr)) hr = device->CreateImplicitSurfaces();
  if (FAILED(hr)) {
    device->Release();
    return hr;
  }
  device->ResetStates();
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_devices.push_back(device);
  }
  *out = device;
  return D3D_OK;
}

// Asks for a double-buffered 3.3 core context on the core's SDL window and loads the GL entry
// points. Either failure returns D3DERR_NOTAVAILABLE and prints the reason on stderr. The objects
// that draws reuse are made here once and freed by DestroyGl.
HRESULT CDevice::InitGl() {
  SDL_Window* sdl = KvrGetSDLWindow(m_window);
  if (!sdl) return D3DERR_INVALIDCALL;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  m_context = SDL_GL_CreateContext(sdl);
  if (!m_context) {
    std::fprintf(stderr, "kvr_d3d9: no OpenGL 3.3 core context: %s\n", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  SDL_GL_MakeCurrent(sdl, m_context);
  const char* missing = "";
  if (!LoadGlApi(&m_gl, &missing)) {
    std::fprintf(stderr, "kvr_d3d9: the GL driver lacks %s\n", missing);
    return D3DERR_NOTAVAILABLE;
  }
  const char* rendererName = reinterpret_cast<const char*>(m_gl.GetString(GL_RENDERER));
  // A renderer named llvmpipe or softpipe counts as software GL.
  m_softwareGl = rendererName && (std::strstr(rendererName, "llvmpipe") || std::strstr(rendererName, "softpipe"));
  KvrD3D9SettleHeapForSoftwareGl(rendererName);
  if (m_softwareGl) WarnOfRasterizerThreads();
  GLint maxSize = 0;
  m_gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // Takes the driver's limit, raised to at least 2048 and capped at kMaxTextureSize. A driver that
  // reports 1024 therefore gives min(kMaxTextureSize, 2048).
  m_maxTextureSize = std::min<UINT>(kMaxTextureSize, (UINT)std::max(maxSize, 2048));
  m_gl.GenFramebuffers(1, &m_drawFbo);
  m_gl.GenFramebuffers(1, &m_readFbo);
  m_gl.GenFramebuffers(1, &m_resolveFbo);
  m_gl.GenVertexArrays(1, &m_vao);
  m_gl.BindVertexArray(m_vao);
  m_gl.GenBuffers(1, &m_upVertexBuffer);
  m_gl.GenBuffers(1, &m_upIndexBuffer);
  m_gl.GenBuffers(1, &m_sequentialIndices);
  m_gl.GenBuffers(2, m_constantBuffers);
  // Two uniform buffers sit on binding points 0 and 1. Each holds kVsConstants * 16 = 4096 bytes,
  // that is, 256 registers of four floats.
  for (int i = 0; i < 2; ++i) {
    m_gl.BindBuffer(GL_UNIFORM_BUFFER, m_constantBuffers[i]);
    m_gl.BufferData(GL_UNIFORM_BUFFER, kVsConstants * 16, nullptr, GL_DYNAMIC_DRAW);
    m_gl.BindBufferBase(GL_UNIFORM_BUFFER, i, m_constantBuffers[i]);
  }
  m_gl.Disable(GL_DITHER);
  m_gl.Disable(GL_FRAMEBUFFER_SRGB);
  m_gl.Enable(GL_PROGRAM_POINT_SIZE);
  // Alignment 1 packs pixel rows tightly, with no padding to four bytes.
  m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // D3DPRESENT_INTERVAL_IMMEDIATE turns vsync off, and every other interval waits for one refresh
  // per swap. Reset repeats this step.
  SDL_GL_SetSwapInterval(m_pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  return D3D_OK;
}

// Fits the window to m_pp, then replaces the back buffer and, when asked, the automatic depth
// surface. The reset calls free the old ones. ChooseWindowTargets runs once both exist. Always
// returns D3D_OK.
HRESULT CDevice::CreateImplicitSurfaces() {
  if (SDL_Window* sdl = KvrGetSDLWindow(m_window)) {
    // Full screen means desktop full screen at the back buffer's size. A windowed device takes a
    // full-screen window out of that mode.
    if (!m_pp.Windowed) {
      SDL_SetWindowSize(sdl, (int)m_pp.BackBufferWidth, (int)m_pp.BackBufferHeight);
      SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) {
      SDL_SetWindowFullscreen(sdl, 0);
    }
  }
  MakeCurrent();
  D3DSURFACE_DESC desc{m_pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                       m_pp.MultiSampleType, m_pp.MultiSampleQuality, m_pp.BackBufferWidth, m_pp.BackBufferHeight};
  m_backBuffer.reset(new CSurface(this, CSurface::kImplicit, desc, (m_pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0));
  m_autoDepth.reset();
  if (m_pp.EnableAutoDepthStencil) {
    desc.Format = m_pp.AutoDepthStencilFormat;
    desc.Usage = D3DUSAGE_DEPTHSTENCIL;
    m_autoDepth.reset(new CSurface(this, CSurface::kImplicit, desc, false));
  }
  ChooseWindowTargets();
  return D3D_OK;
}

CDevice::~CDevice() {
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), this), g_devices.end());
  }
  MakeCurrent();
  // Bindings first: what they release may still need the context.
  for (auto& t : m_textureRefs) t.Reset(nullptr);
  for (auto& s : m_streams) s.buffer.Reset(nullptr);
  m_indices.Reset(nullptr);
  m_declaration.Reset(nullptr);
  m_vertexShader.Reset(nullptr);
  m_pixelShader.Reset(nullptr);
  m_renderTarget.Reset(nullptr);
  m_depthStencil.Reset(nullptr);
  // Each FVF value that was used owns one declaration through a raw pointer.
  for (auto& entry : m_fvfDeclarations) delete entry.second;
  m_fvfDeclarations.clear();
  m_backBuffer.reset();
  m_autoDepth.reset();
  DestroyGl();
  --LiveCounters().devices;
  m_d3d->Release();
}

// The recording backend has nothing to free. The live counter drops by the number of programs
// deleted. The context is released from the window before it is deleted.
void CDevice::DestroyGl() {
  if (!m_hasGl) return;
  for (auto& entry : m_programs) m_gl.DeleteProgram(entry.second->id);
  LiveCounters().programs -= (UINT)m_programs.size();
  m_programs.clear();
  m_currentProgram = nullptr;
  m_usedProgram = 0;
  DropFrameFences();
  m_gl.DeleteFramebuffers(1, &m_drawFbo);
  m_gl.DeleteFramebuffers(1, &m_readFbo);
  m_gl.DeleteFramebuffers(1, &m_resolveFbo);
  m_gl.DeleteVertexArrays(1, &m_vao);
  m_gl.DeleteBuffers(1, &m_upVertexBuffer);
  m_gl.DeleteBuffers(1, &m_upIndexBuffer);
  m_gl.DeleteBuffers(1, &m_sequentialIndices);
  m_gl.DeleteBuffers(2, m_constantBuffers);
  if (m_resolveTexture) m_gl.DeleteTextures(1, &m_resolveTexture);
  SDL_GL_MakeCurrent(KvrGetSDLWindow(m_window), nullptr);
  SDL_GL_DeleteContext(m_context);
  m_context = nullptr;
}

// Switches only when another context is current.
void CDevice::MakeCurrent() {
  if (m_hasGl && m_context && SDL_GL_GetCurrentContext() != m_context)
    SDL_GL_MakeCurrent(KvrGetSDLWindow(m_window), m_context);
}

HRESULT CDevice::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDirect3DDevice9) {
    AddRef();
    *out = static_cast<IDirect3DDevice9*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CDevice::AddRef() { return ++m_refs; }

// The Release that brings the atomic count to 0 deletes the device, and the swap chain with it.
ULONG CDevice::Release() {
  const ULONG refs = --m_refs;
  if (refs == 0) delete this;
  return refs;
}

// m_defaultPoolLive counts the D3DPOOL_DEFAULT children still alive, and Reset refuses while it is
// above 0.
void CDevice::ChildCreated(bool defaultPool) {
  ++LiveCounters().resources;
  if (defaultPool) {
    ++LiveCounters().defaultPool;
    ++m_defaultPoolLive;
  }
}

void CDevice::ChildRetired(bool defaultPool) {
  --LiveCounters().resources;
  if (defaultPool) {
    --LiveCounters().defaultPool;
    --m_defaultPoolLive;
  }
}

CDevice* CDevice::FromWindow(HWND window) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  for (CDevice* device : g_devices)
    if (device->m_window == window) return device;
  return nullptr;
}

// Checks by pointer identity alone whether a pointer is a live device of this layer.
CDevice* CDevice::FromInterface(IDirect3DDevice9* device) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  for (CDevice* d : g_devices)
    if (d == device) return d;
  return nullptr;
}

// ---- loss ----

void CDevice::SetLost(bool lost) {
  // Losing always moves to kLost. Recovering moves only kLost to kNotReset, so the application
  // must still call Reset. SetLost(false) on any other state does nothing.
  if (lost)
    m_loss = kLost;
  else if (m_loss == kLost)
    m_loss = kNotReset;
}

// Drives KVR_LOSE_DEVICE. With 100-120, the first check in frames 100 to 120 loses the device. The
// first check after frame 120 moves it to kNotReset, and the simulation never runs again.
void CDevice::UpdateEnvLoss() {
  if (!m_envLoss || m_envLossDone) return;
  const DWORD frame = KvrGetFrameNumber();
  if (!m_envLossActive && frame >= m_envLossFirst && frame <= m_envLossLast) {
    m_envLossActive = true;
    SetLost(true);
  } else if (m_envLossActive && frame > m_envLossLast) {
    m_envLossActive = false;
    m_envLossDone = true;
    SetLost(false);
  }
}

HRESULT CDevice::TestCooperativeLevel() {
  Trace(recording(), "TestCooperativeLevel");
  HRESULT hr;
  if (TakeInjectedResult("TestCooperativeLevel", &hr)) return hr;
  UpdateEnvLoss();
  if (m_loss == kLost) return D3DERR_DEVICELOST;
  if (m_loss == kNotReset) return D3DERR_DEVICENOTRESET;
  return D3D_OK;
}

// ---- scene, present ----

HRESULT CDevice::BeginScene() {
  Trace(recording(), "BeginScene");
  HRESULT hr;
  if (TakeInjectedResult("BeginScene", &hr)) return hr;
  // While lost, BeginScene succeeds without entering a scene. Otherwise a second BeginScene inside
  // a scene is refused.
  if (lost()) return D3D_OK;
  if (m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = true;
  return D3D_OK;
}

HRESULT CDevice::EndScene() {
  Trace(recording(), "EndScene");
  HRESULT hr;
  if (TakeInjectedResult("EndScene", &hr)) return hr;
  // While lost, EndScene clears the flag and succeeds, so a scene begun before the loss never
  // blocks a later BeginScene.
  if (lost()) {
    m_inScene = false;
    return D3D_OK;
  }
  if (!m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = false;
  return D3D_OK;
}

HRESULT CDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
  Trace(recording(), "Present");
  HRESULT hr;
  if (TakeInjectedResult("Present", &hr)) return hr;
  UpdateEnvLoss();
  // A lost device neither blits nor swaps. The recording backend stops just after this check.
  if (lost()) return D3DERR_DEVICELOST;
  if (!m_hasGl) return D3D_OK;
  SDL_Window* sdl = KvrGetSDLWindow(m_window);
  if (!sdl) return D3DERR_INVALIDCALL;
  MakeCurrent();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl, &w, &h);
  const RECT full{0, 0, (LONG)m_pp.BackBufferWidth, (LONG)m_pp.BackBufferHeight};
  // A drawable that differs from the back buffer, such as a resized or high-DPI window, forces the
  // copy.
  const bool same = (UINT)w == m_pp.BackBufferWidth && (UINT)h == m_pp.BackBufferHeight;
  // Drawn into the window: nothing to copy. Otherwise the texture (resolved into a single-sample
  // copy when needed) is blitted to the window bottom-up.
  if (!(same && m_windowTargets && m_backCopy.window)) {
    GLuint source = AttachForRead(m_backBuffer.get());
    if (source) {
      m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      m_gl.DrawBuffer(GL_BACK);
      // Destination y runs from h to 0, which flips the top-down texture into the bottom-up
      // window. An 800 x 600 back buffer in a 1600 x 1200 drawable is stretched with GL_LINEAR.
      m_gl.BlitFramebuffer(0, 0, full.right, full.bottom, 0, h, w, 0, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
      // The window holds the back buffer only when the copy was one to one and drawing goes to the
      // window.
      m_backCopy.window = m_windowTargets && same;
    }
  }
  SDL_GL_SwapWindow(sdl);
  ThrottleFrames();
  // The flush count starts over, and the next draw binds its targets again.
  m_unflushedTriangles = 0;
  m_targetsDirty = true;
  return D3D_OK;
}

// A swap does not bound how far the program runs ahead of the driver: a swap of an offscreen
// surface throttles nothing, and with the window as the target no copy at Present waits for the
// frame's drawing either. Mesa's software rasterizer then queues frame after frame, each holding
// its binned geometry and uploaded vertices, and memory grows without bound. A fence after each
// frame, and a wait for the one kFramesAhead frames back, keeps at most that many frames queued,
// as a swap chain does.
void CDevice::ThrottleFrames() {
  // Keeps a ring of kFramesAhead fences. With 2, presenting frame 3 waits for the fence placed
  // after frame 1 and then reuses its slot.
  GLsync& oldest = m_frameFences[m_nextFence];
  if (oldest) {
    // Bounded steps: a lost context fails the wait instead of blocking.
    GLenum state = GL_TIMEOUT_EXPIRED;
    // Waits at most ten times for one second each. The fence is deleted whatever the outcome.
    for (int step = 0; step < 10 && state == GL_TIMEOUT_EXPIRED; ++step)
      state = m_gl.ClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
    m_gl.DeleteSync(oldest);
  }
  oldest = m_gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // The flush sends the new fence to the driver, so a later wait on it can finish.
  m_gl.Flush();
  m_nextFence = (m_nextFence + 1) % kFramesAhead;
}

// Every slot is emptied and the ring starts again at slot 0. DestroyGl calls this before deleting
// the context.
void CDevice::DropFrameFences() {
  for (GLsync& fence : m_frameFences) {
    if (fence) m_gl.DeleteSync(fence);
    fence = nullptr;
  }
  m_nextFence = 0;
}

HRESULT CDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Accepts only swap chain 0, a mono buffer and an index below BackBufferCount. Every valid index
  // returns the same surface.
  if (swapChain != 0 || index >= m_pp.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  m_backBuffer->AddRef();
  *out = m_backBuffer.get();
  return D3D_OK;
}

HRESULT CDevice::GetSwapChain(UINT swapChain, IDirect3DSwapChain9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (swapChain != 0) return D3DERR_INVALIDCALL;
  // The AddRef lands on the device's count.
  m_swapChain->AddRef();
  *out = m_swapChain.get();
  return D3D_OK;
}

UINT CDevice::GetNumberOfSwapChains() { return 1; }

HRESULT CDevice::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (pp)
    Trace(recording(), "Reset", pp->BackBufferWidth, pp->BackBufferHeight, pp->BackBufferFormat, pp->BackBufferCount,
          pp->MultiSampleType, pp->MultiSampleQuality, pp->SwapEffect, pp->hDeviceWindow, pp->Windowed,
          pp->EnableAutoDepthStencil, pp->AutoDepthStencilFormat, pp->Flags, pp->FullScreen_RefreshRateInHz,
          pp->PresentationInterval);
  HRESULT hr;
  if (TakeInjectedResult("Reset", &hr)) return hr;
  UpdateEnvLoss();
  // Reset fails while the loss lasts. It works only once TestCooperativeLevel would report
  // D3DERR_DEVICENOTRESET or D3D_OK.
  if (m_loss == kLost) return D3DERR_DEVICELOST;
  if (!pp) return D3DERR_INVALIDCALL;
  // As in Direct3D 9: a failed Reset leaves the device lost until one succeeds.
  const bool implicitHeld = m_backBuffer->externalRefs() > 0 || (m_autoDepth && m_autoDepth->externalRefs() > 0);
  // A live D3DPOOL_DEFAULT resource, or an outside reference to an implicit surface, fails the
  // Reset and leaves the device in kNotReset.
  if (m_defaultPoolLive > 0 || implicitHeld) {
    m_loss = kNotReset;
    return D3DERR_INVALIDCALL;
  }
  D3DPRESENT_PARAMETERS next = *pp;
  // A null hDeviceWindow keeps the current window. The parameters, as ValidatePresentParameters
  // left them, are written back to the caller.
  if (!next.hDeviceWindow) next.hDeviceWindow = m_pp.hDeviceWindow;
  hr = m_d3d->ValidatePresentParameters(&next, m_window);
  if (FAILED(hr)) {
    m_loss = kNotReset;
    return hr;
  }
  *pp = next;
  MakeCurrent();
  // The target bindings are dropped before the implicit surfaces are replaced, since they may
  // still point at the old ones.
  m_renderTarget.Reset(nullptr);
  m_depthStencil.Reset(nullptr);
  m_pp = next;
  CreateImplicitSurfaces();
  if (m_hasGl) SDL_GL_SetSwapInterval(m_pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  // States return to their defaults, the device is no longer lost, and any open scene ends.
  ResetStates();
  m_loss = kNotLost;
  m_inScene = false;
  return D3D_OK;
}

// ---- queries ----

UINT CDevice::GetAvailableTextureMem() { return 512u << 20; }

// Evicts nothing and always succeeds.
HRESULT CDevice::EvictManagedResources() { return D3D_OK; }

HRESULT CDevice::GetDirect3D(IDirect3D9** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  m_d3d->AddRef();
  *d3d = m_d3d;
  return D3D_OK;
}

HRESULT CDevice::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  // Starts from the built-in caps with this device's texture limit, then adds the creation adapter
  // and type, and applies EditCaps last.
  CDirect3D9::BuiltInCaps(caps, m_maxTextureSize);
  caps->AdapterOrdinal = m_creation.AdapterOrdinal;
  caps->DeviceType = m_creation.DeviceType;
  EditCaps(caps);
  return D3D_OK;
}

HRESULT CDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (!mode || swapChain != 0) return D3DERR_INVALIDCALL;
  // A windowed device reports the desktop mode. Full screen reports the back buffer's size, 60 Hz
  // when no rate was given, and X8R8G8B8 in place of A8R8G8B8.
  if (m_pp.Windowed) {
    *mode = m_d3d->DesktopMode();
  } else {
    *mode = {m_pp.BackBufferWidth, m_pp.BackBufferHeight,
             m_pp.FullScreen_RefreshRateInHz ? m_pp.FullScreen_RefreshRateInHz : 60,
             m_pp.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : m_pp.BackBufferFormat};
  }
  return D3D_OK;
}

HRESULT CDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  *parameters = m_creation;
  return D3D_OK;
}

}  // namespace kvr_d3d9
