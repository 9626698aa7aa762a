// Device rules on the recording backend: scenes, default states, Reset and device loss, the swap
// chain's parameters, references and counters.
#include <cstdlib>

#include "recording_fixture.h"

namespace {

using DeviceRules = RecordingDevice;

// Scenes must alternate: EndScene with no scene open and a second BeginScene both fail, while
// Present needs no open scene.
TEST_F(DeviceRules, SceneRules) {
  EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->EndScene(), D3D_OK);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceRules, StatesStartAtDirect3DDefaults) {
  // Float render states are held as DWORD bit patterns, so POINTSIZE's default 0x3F800000 is the
  // float 1.0f.
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } states[] = {{D3DRS_ZENABLE, D3DZB_TRUE},           {D3DRS_ZWRITEENABLE, TRUE},        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                {D3DRS_CULLMODE, D3DCULL_CCW},         {D3DRS_FILLMODE, D3DFILL_SOLID},   {D3DRS_ALPHABLENDENABLE, FALSE},
                {D3DRS_SRCBLEND, D3DBLEND_ONE},        {D3DRS_DESTBLEND, D3DBLEND_ZERO},  {D3DRS_BLENDOP, D3DBLENDOP_ADD},
                {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},      {D3DRS_COLORWRITEENABLE, 0xF},     {D3DRS_POINTSIZE, 0x3F800000},
                {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},     {D3DRS_SCISSORTESTENABLE, FALSE},  {D3DRS_DEPTHBIAS, 0}};
  for (const auto& s : states) {
    DWORD value = 0;
    ASSERT_EQ(m_device->GetRenderState(s.state, &value), D3D_OK);
    EXPECT_EQ(value, s.value) << "state " << s.state;
  }
  DWORD v;
  m_device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, (DWORD)D3DTOP_MODULATE);
  m_device->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
  EXPECT_EQ(v, (DWORD)D3DTOP_SELECTARG1);
  m_device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, (DWORD)D3DTOP_DISABLE);
  // TEXCOORDINDEX defaults to the stage's own number, so stage 3 reads coordinate set 3.
  m_device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 3u);
  // Sampler 15 answers, so sampler states cover 16 pixel samplers.
  m_device->GetSamplerState(15, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, (DWORD)D3DTADDRESS_WRAP);
  m_device->GetSamplerState(0, D3DSAMP_MIPFILTER, &v);
  EXPECT_EQ(v, (DWORD)D3DTEXF_NONE);
  // Render state numbers outside the defined range are refused.
  EXPECT_EQ(m_device->SetRenderState((D3DRENDERSTATETYPE)500, 1), D3DERR_INVALIDCALL);
  // Stage 16 is past the 16 pixel samplers, but the vertex texture sampler indices are a separate
  // range that is accepted.
  EXPECT_EQ(m_device->SetTexture(16, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr), D3D_OK);
}

TEST_F(DeviceRules, ResetWaitsForDefaultPoolAndImplicitSurfaces) {
  IDirect3DTexture9* texture = nullptr;
  // A default-pool resource blocks Reset until it is released; the managed one does not.
  ASSERT_EQ(m_device->CreateTexture(64, 64, 1, 0, D3DFMT_A8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(m_device->CreateTexture(64, 64, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  KvrD3D9Counters counters;
  KvrD3D9GetCounters(&counters);
  // Counters track live resources: both textures count, but only one is in the default pool.
  EXPECT_EQ(counters.defaultPool, 1u);
  EXPECT_EQ(counters.resources, 2u);
  D3DPRESENT_PARAMETERS pp = m_pp;
  // Refused while the default-pool texture is alive.
  EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL);
  texture->Release();
  IDirect3DSurface9* back = nullptr;
  // GetBackBuffer adds a reference, and while the caller holds it Reset is refused as well.
  m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  pp = m_pp;
  EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL);  // an extra reference to the back buffer
  back->Release();
  pp = m_pp;
  // Eight samples fails validation, and this failed Reset leaves the device needing a Reset
  // instead of running on its old parameters.
  pp.MultiSampleType = D3DMULTISAMPLE_8_SAMPLES;
  EXPECT_EQ(m_device->Reset(&pp), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // In that state Present reports DEVICELOST.
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  pp = m_pp;
  EXPECT_EQ(m_device->Reset(&pp), D3D_OK);  // the old parameters succeed
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);  // managed survives
  managed->UnlockRect(0);
  managed->Release();
}

TEST_F(DeviceRules, LostNotResetResetCycle) {
  // Loss is set through a hook; while lost, TestCooperativeLevel reports DEVICELOST.
  KvrD3D9SetDeviceLost(m_device, TRUE);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // Scene calls still succeed while lost, even an EndScene with no scene open.
  EXPECT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(m_device->EndScene(), D3D_OK);
  EXPECT_EQ(m_device->EndScene(), D3D_OK);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS pp = m_pp;
  // Reset cannot succeed until the loss ends.
  EXPECT_EQ(m_device->Reset(&pp), D3DERR_DEVICELOST);
  KvrD3D9SetDeviceLost(m_device, FALSE);
  // Ending the loss moves to NOTRESET, and Present keeps failing until a Reset succeeds.
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->Reset(&pp), D3D_OK);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceRules, LossByFrameRangeFromTheEnvironment) {
  // The variable is read when the device is created, so unsetting it right after does not cancel
  // the range.
  setenv("KVR_LOSE_DEVICE", "3-5", 1);
  D3DPRESENT_PARAMETERS pp = m_pp;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
  unsetenv("KVR_LOSE_DEVICE");
  // Frames 3 to 5 inclusive report lost, and from frame 6 the device waits for Reset.
  const HRESULT expected[] = {D3D_OK, D3D_OK, D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICELOST,
                              D3DERR_DEVICENOTRESET, D3DERR_DEVICENOTRESET};
  for (DWORD frame = 0; frame < 8; ++frame) {
    // The loss follows the frame number that is set, not the number of Present calls.
    KvrSetFrameNumber(frame);
    EXPECT_EQ(device->TestCooperativeLevel(), expected[frame]) << "frame " << frame;
  }
  // At frame 7, past the range, Reset succeeds.
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  KvrSetFrameNumber(4);  // the range is spent once
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  // Set back to 0 so later code does not see frame 4.
  KvrSetFrameNumber(0);
  device->Release();
}

TEST_F(DeviceRules, SwapChainReportsTheCurrentParameters) {
  IDirect3DSwapChain9* chain = nullptr;
  // Index 0 is the only swap chain; index 1 is refused below.
  ASSERT_EQ(m_device->GetSwapChain(0, &chain), D3D_OK);
  D3DPRESENT_PARAMETERS pp{};
  ASSERT_EQ(chain->GetPresentParameters(&pp), D3D_OK);
  EXPECT_EQ(pp.BackBufferWidth, 800u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);  // UNKNOWN became the desktop format
  // The fixture's automatic depth format is reported back as D24X8.
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24X8);
  chain->Release();
  EXPECT_EQ(m_device->GetSwapChain(1, &chain), D3DERR_INVALIDCALL);
}

TEST_F(DeviceRules, RenderTargetsAndViewport) {
  IDirect3DSurface9 *rt = nullptr, *depth = nullptr, *back = nullptr;
  // Both getters add a reference, so each surface is released at the end.
  ASSERT_EQ(m_device->GetRenderTarget(0, &rt), D3D_OK);
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  EXPECT_EQ(rt, back);  // a stable identity
  ASSERT_EQ(m_device->GetDepthStencilSurface(&depth), D3D_OK);
  D3DSURFACE_DESC desc;
  depth->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_D24X8);
  IDirect3DTexture9* target = nullptr;
  // A 256x128 target, smaller than the back buffer, shows that the viewport follows the bound
  // target.
  ASSERT_EQ(m_device->CreateTexture(256, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X1R5G5B5, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  target->GetSurfaceLevel(0, &level);
  const D3DVIEWPORT9 small{10, 10, 20, 20, 0, 1};
  m_device->SetViewport(&small);
  // Setting render target 0 resets the viewport to the whole target, dropping the 20x20 viewport
  // set just before.
  ASSERT_EQ(m_device->SetRenderTarget(0, level), D3D_OK);
  D3DVIEWPORT9 vp;
  m_device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 256u);
  EXPECT_EQ(vp.Height, 128u);
  const D3DVIEWPORT9 tooBig{0, 0, 257, 128, 0, 1};
  // A viewport one pixel wider than the current target is refused.
  EXPECT_EQ(m_device->SetViewport(&tooBig), D3DERR_INVALIDCALL);
  // Render target 0 cannot be unbound, and a depth-stencil surface cannot be a colour target.
  EXPECT_EQ(m_device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->SetRenderTarget(0, depth), D3DERR_INVALIDCALL);
  // The back buffer is bound again before the references are released, leaving the fixture's
  // device as it was.
  m_device->SetRenderTarget(0, back);
  level->Release();
  target->Release();
  depth->Release();
  back->Release();
  rt->Release();
}

TEST_F(DeviceRules, ResourcesHoldTheDevice) {
  // The count is read through a hook, so the check itself adds and removes no references.
  const ULONG before = KvrD3D9GetDeviceRefCount(m_device);
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  // Each resource holds one reference to its device.
  EXPECT_EQ(KvrD3D9GetDeviceRefCount(m_device), before + 1);
  m_device->SetStreamSource(0, vb, 0, 16);
  vb->Release();  // the binding keeps the memory, not the device
  EXPECT_EQ(KvrD3D9GetDeviceRefCount(m_device), before);
  IDirect3DVertexBuffer9* bound = nullptr;
  UINT offset, stride;
  m_device->GetStreamSource(0, &bound, &offset, &stride);
  // GetStreamSource still returns the released buffer and adds a reference of its own, which is
  // released below.
  EXPECT_EQ(bound, vb);
  EXPECT_EQ(stride, 16u);
  bound->Release();
  // Unbinding lets the buffer's memory go.
  m_device->SetStreamSource(0, nullptr, 0, 0);
}

TEST_F(DeviceRules, InjectedResultsFailOnce) {
  // Each injection waits for the next call of its own method.
  KvrD3D9InjectResult("Present", D3DERR_DRIVERINTERNALERROR);
  KvrD3D9InjectResult("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DRIVERINTERNALERROR);
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The non-null start value shows that a failed create writes null to the output.
  IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
  EXPECT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture, nullptr);

  // Buffer locks are named after their interface; a failed Unlock leaves the lock held.
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  ASSERT_EQ(m_device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  // The name includes the interface, so only vertex buffer Lock fails and the index buffer Lock
  // below still works.
  KvrD3D9InjectResult("IDirect3DVertexBuffer9::Lock", D3DERR_INVALIDCALL);
  // The non-null start value shows that the failed Lock clears the pointer.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(vb->Lock(0, 0, &bits, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(ib->Lock(0, 0, &bits, 0), D3D_OK);
  KvrD3D9InjectResult("IDirect3DIndexBuffer9::Unlock", D3DERR_INVALIDCALL);
  // The injected failure leaves the buffer locked, so the next Unlock succeeds.
  EXPECT_EQ(ib->Unlock(), D3DERR_INVALIDCALL);
  EXPECT_EQ(ib->Unlock(), D3D_OK);
  EXPECT_EQ(ib->Unlock(), D3DERR_INVALIDCALL);  // nothing left to unlock
  vb->Release();
  ib->Release();
}

}  // namespace
