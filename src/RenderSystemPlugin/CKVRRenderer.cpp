// The main object's life: construction with the Direct3D object and the "Fps Timer"
// subscription, destruction in member order, QueryInterface over its four interface ids and
// the core and logger handed over by the core.
#include "CKVRRenderer.h"

#include <CEventSystem.h>
#include <delegates.h>

#include "renderer_log.h"

CKVRRenderer::CKVRRenderer() {
  d3d = Direct3DCreate9(D3D_SDK_VERSION);
  // No logger exists yet: Initialize reports the failure.
  if (!d3d) direct3d_create_failed = true;
  fps_timer_delegate = CreateDelegate(this, &CKVRRenderer::TestStatus);
  CEventSystem::GetInstance()->Subscribe("Fps Timer", fps_timer_delegate);
}

CKVRRenderer::~CKVRRenderer() {
  // The subscription ends with the object, so a later "Fps Timer" reaches no dead renderer.
  IEventDelegate* probe = CreateDelegate(this, &CKVRRenderer::TestStatus);
  CEventSystem::GetInstance()->Unsubscribe("Fps Timer", probe);
  delete probe;

  HRESULT hr = DestroyDevice();
  if (d3d) d3d->Release();
  d3d = nullptr;
  if (core) core->Release();
  core = nullptr;
  if (FAILED(hr)) KVR_REPORT(logger, LOG_MINOR, hr, "CKVRRenderer object was not destroyed properly.");
  if (current_render_target) current_render_target->Release();
  current_render_target = nullptr;
  if (logger) logger->Release();
  logger = nullptr;
}

HRESULT CKVRRenderer::QueryInterface(REFIID iid, void** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ICommonPlugin) || IsEqualIID(iid, IID_ICoreRenderer) ||
        IsEqualIID(iid, IID_IRenderer)) {
      *out = static_cast<IRenderer*>(this);
    } else if (IsEqualIID(iid, IID_IKvrRendererTestHooks)) {
      *out = static_cast<IKvrRendererTestHooks*>(&test_hooks);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  });
}

HRESULT CKVRRenderer::GetEventSystem(IEventSystem** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = CEventSystem::GetInstance();
    return S_OK;
  });
}

// Both keep the member unchanged unless the new object answers: a held one is released then.
template <typename T>
static HRESULT TakeInterface(IUnknown* given, REFIID iid, T*& member) {
  if (!given) return E_FAIL;
  T* taken = nullptr;
  HRESULT hr = given->QueryInterface(iid, reinterpret_cast<void**>(&taken));
  if (FAILED(hr) || !taken) return FAILED(hr) ? hr : E_FAIL;
  if (member) member->Release();
  member = taken;
  return hr;
}

HRESULT CKVRRenderer::SetCore(IUnknown* given) {
  return KVR_GUARD(logger, [&]() { return TakeInterface(given, IID_ICore, core); });
}

HRESULT CKVRRenderer::SetLogger(IUnknown* given) {
  return KVR_GUARD(logger, [&]() { return TakeInterface(given, IID_ILogger, logger); });
}

HRESULT CKVRRenderer::NoDevice(const char* file, int line) const {
  renderer_log::Entry(logger, file, line, LOG_ERROR, E_FAIL, d3d ? "no device" : "no Direct3D object");
  return E_FAIL;
}
