// Calls of the Direct3D 9 layer that only the platform (the core, the tests, the D3DX layer) makes:
// device loss on demand, back-buffer read-back and screenshots, and the test hooks (adapter
// configuration, caps and format overrides, one-shot failure injection, a recording backend
// without GL, counters of live objects). None of this is Direct3D.
#pragma once

#include "d3d9.h"

extern "C" {

// ---- device loss ----
// lost TRUE: every device on the window is lost (Present returns D3DERR_DEVICELOST,
// TestCooperativeLevel D3DERR_DEVICELOST). lost FALSE ends the loss: TestCooperativeLevel then
// answers D3DERR_DEVICENOTRESET until a Reset succeeds. The core calls this when a full-screen
// window loses focus. KVR_LOSE_DEVICE=F1-F2 does the same from frame F1 to frame F2 (the frame
// number of kvr_win32_host.h), checked by the layer itself at Present and TestCooperativeLevel.
KVR_D3D9_API void KvrD3D9SetWindowLost(HWND window, BOOL lost);
KVR_D3D9_API void KvrD3D9SetDeviceLost(IDirect3DDevice9* device, BOOL lost);

// ---- read-back ----
// Copies a render-target or depth-less colour surface (the back buffer, a texture level, a cube
// face, a render-target surface) into out: rows top first as Direct3D stores them, `pitch` bytes
// apart, in the surface's own format (A8R8G8B8: bytes B,G,R,A). Multisampled surfaces are
// resolved first. D3DERR_INVALIDCALL for a null or non-colour surface or a pitch too small.
KVR_D3D9_API HRESULT KvrD3D9ReadSurface(IDirect3DSurface9* surface, void* out, UINT pitch);
// Saves the current back buffer of the device created on `window` as an RGB(A) PNG file.
// The core calls it after the draw callback and before Present (KVR_SCREENSHOT). E_FAIL: the
// file could not be made or written whole, and errno holds the system's reason (ENOSPC, EFBIG,
// ENOENT, ...); a regular file cut short is removed.
KVR_D3D9_API HRESULT KvrD3D9SaveScreenshot(HWND window, const char* path);

// ---- software rasterizer: heap and threads ----
// On Mesa's software rasterizer (glRenderer names llvmpipe or softpipe) fixes glibc's trim and mmap
// thresholds and top pad, once per process, so that the rasterizer's per-state-change blocks do not
// make the heap shrink and fault back in every frame; TRUE when applied. Devices call it when they
// create their GL context; a benchmark calls it for a bare GL peer so that both sides run on the
// same heap. KVR_D3D9_DEFAULT_HEAP=1 turns it off (FALSE).
KVR_D3D9_API BOOL KvrD3D9SettleHeapForSoftwareGl(const char* glRenderer);
// How many threads of Mesa's software rasterizer (named llvmpipe-N) run in this process; 0 when
// it draws on the drawing thread alone. A device on that rasterizer warns once when it finds any.
KVR_D3D9_API UINT KvrD3D9CountRasterizerThreads(void);

// ---- test hooks ----
// Direct3DCreate9 asks this factory first (null: the layer's own object).
typedef IDirect3D9* (*KvrDirect3DFactory)(UINT sdkVersion, void* context);
KVR_D3D9_API void KvrD3D9SetFactory(KvrDirect3DFactory factory, void* context);

// KVR_D3D9_BACKEND_RECORDING: devices made from now on create no GL context; they keep
// resources in CPU memory, validate and record every call (KvrD3D9GetCallLog) and draw nothing.
// KVR_D3D9_BACKEND_SILENT: the same devices, but while it is selected no call is recorded unless
// the call log is enabled (benchmarks of the CPU work above the layer, without the trace's text).
enum KvrD3D9Backend { KVR_D3D9_BACKEND_GL = 0, KVR_D3D9_BACKEND_RECORDING = 1, KVR_D3D9_BACKEND_SILENT = 2 };
KVR_D3D9_API void KvrD3D9SetBackend(KvrD3D9Backend backend);
// Call trace, one line per call, "Name(arg, arg, ...)" (e.g. "SetRenderState(7, 1)"), of the
// IDirect3D9 queries, CreateDevice/Reset parameters and every device call. Recorded on the
// recording backend always, on GL only while enabled.
KVR_D3D9_API void KvrD3D9EnableCallLog(BOOL enable);
KVR_D3D9_API const char* KvrD3D9GetCallLog(void);  // valid until the next call into the layer
KVR_D3D9_API void KvrD3D9ClearCallLog(void);

// Adapter configuration. A null list (count 0) restores the built-in list of that format.
KVR_D3D9_API void KvrD3D9SetAdapterModes(D3DFORMAT format, const D3DDISPLAYMODE* modes, UINT count);
KVR_D3D9_API void KvrD3D9SetDesktopMode(const D3DDISPLAYMODE* mode);  // null: from SDL
KVR_D3D9_API void KvrD3D9SetMaxMultiSample(D3DMULTISAMPLE_TYPE samples);
// CheckDeviceFormat for (usage, resourceType, format) answers `result` instead of the table; a
// failure also makes CreateTexture / CreateCubeTexture refuse that format (D3DERR_INVALIDCALL).
KVR_D3D9_API void KvrD3D9OverrideFormat(DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT format,
                                        HRESULT result);
// Caps that GetDeviceCaps reports: `edit` is called on the built-in caps (null: no edit).
typedef void (*KvrD3D9CapsEdit)(D3DCAPS9* caps);
KVR_D3D9_API void KvrD3D9SetCapsEdit(KvrD3D9CapsEdit edit);
// The next call of `method` (its Direct3D name: "Reset", "Present", "CreateTexture",
// "GetDeviceCaps", "CreateDevice", "DrawPrimitiveUP", "DrawIndexedPrimitiveUP", "SetVertexDeclaration",
// "SetStreamSource", ...) fails with
// `result` without doing anything (it still appears in the call trace).
KVR_D3D9_API void KvrD3D9InjectResult(const char* method, HRESULT result);
// The GLSL compile or link log of the last shader that failed (empty if none failed).
KVR_D3D9_API const char* KvrD3D9GetShaderLog(void);
// KvrD3D9InjectResult names buffer locks by interface: "IDirect3DVertexBuffer9::Lock",
// "IDirect3DVertexBuffer9::Unlock", "IDirect3DIndexBuffer9::Lock", "IDirect3DIndexBuffer9::Unlock".

// The D3DX layer's share of the trace and the injections: whether calls made on a device go to
// the trace (a recording-backend device: always; another: while enabled), a line appended to it,
// and the one-shot result injected under a D3DX method's name ("ID3DXEffect::BeginPass", ...),
// consumed by this call.
KVR_D3D9_API BOOL KvrD3D9IsRecordingDevice(IDirect3DDevice9* device);
KVR_D3D9_API BOOL KvrD3D9CallLogOn(BOOL recordingDevice);
KVR_D3D9_API void KvrD3D9AppendCallLog(const char* line);
KVR_D3D9_API BOOL KvrD3D9TakeInjectedResult(const char* method, HRESULT* result);

// Forgets every override, injection, factory, the backend choice and the call log.
KVR_D3D9_API void KvrD3D9ResetTestHooks(void);

struct KvrD3D9Counters {
  UINT devices;           // live devices
  UINT defaultPool;       // live D3DPOOL_DEFAULT resources (those that block Reset)
  UINT resources;         // live resources of every pool, declarations and shaders included
  UINT programs;          // GL programs linked and cached
};
KVR_D3D9_API void KvrD3D9GetCounters(KvrD3D9Counters* counters);
// The reference count of a device (without changing it), for leak checks in tests.
KVR_D3D9_API ULONG KvrD3D9GetDeviceRefCount(IDirect3DDevice9* device);
}
