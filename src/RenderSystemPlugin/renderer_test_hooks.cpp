#include "renderer_test_hooks.h"

#include "CKVRRenderer.h"

HRESULT CRendererTestHooks::QueryInterface(REFIID iid, void** out) { return renderer_.QueryInterface(iid, out); }
ULONG CRendererTestHooks::AddRef() { return renderer_.AddRef(); }
ULONG CRendererTestHooks::Release() { return renderer_.Release(); }

HRESULT CRendererTestHooks::SetShadowMaps(bool enable2D, bool enableCube, uint16_t width2D, uint16_t height2D,
                                          uint16_t cubeEdge, uint16_t anglesWidth, uint16_t anglesHeight) {
  if (renderer_.GetDevice()) return E_FAIL;
  if (!width2D || !height2D || !cubeEdge || !anglesWidth || !anglesHeight) return E_INVALIDARG;
  renderer_.enable_2D_shadow_maps = enable2D ? 1 : 0;
  renderer_.enable_cube_shadow_maps = enableCube ? 1 : 0;
  renderer_._2D_sm_res[0] = width2D;
  renderer_._2D_sm_res[1] = height2D;
  renderer_.cube_sm_res = cubeEdge;
  renderer_.sm_angles_texture_res[0] = anglesWidth;
  renderer_.sm_angles_texture_res[1] = anglesHeight;
  return S_OK;
}

HRESULT CRendererTestHooks::GetShadowFlags(bool* enable2D, bool* enableCube) {
  if (!enable2D || !enableCube) return E_POINTER;
  *enable2D = renderer_.enable_2D_shadow_maps != 0;
  *enableCube = renderer_.enable_cube_shadow_maps != 0;
  return S_OK;
}

ID3DXEffect* CRendererTestHooks::GetFixedEffect(int index) {
  switch (index) {
    case 0:
      return renderer_.pEffect_2D.effect;
    case 1:
      return renderer_.effect_3DParticles.effect;
    case 2:
      return renderer_.effect_vector_image.effect;
    case 3:
      return renderer_.effect_SkyBox.effect;
    default:
      return nullptr;
  }
}

ID3DXEffect* CRendererTestHooks::GetEffect3D(const CEffect3DDesc& desc, HRESULT* result) {
  HRESULT hr = E_FAIL;
  std::shared_ptr<CEffect_3D> variant = renderer_.GetEffect3D(desc, hr);
  if (result) *result = hr;
  return variant ? variant->effect : nullptr;
}

uint32_t CRendererTestHooks::GetEffect3DCacheSize() { return static_cast<uint32_t>(renderer_.effect3D_cache.size()); }

uint32_t CRendererTestHooks::CountShadowResources() {
  uint32_t count = 0;
  for (const void* resource : {static_cast<const void*>(renderer_.sm_angles_texture),
                               static_cast<const void*>(renderer_.shadow_map_2D_color),
                               static_cast<const void*>(renderer_.shadow_map_2D_depth),
                               static_cast<const void*>(renderer_.cube_shadow_map),
                               static_cast<const void*>(renderer_.cube_shadow_map_depth),
                               static_cast<const void*>(renderer_.cube_face_idx_texture)}) {
    if (resource) ++count;
  }
  return count;
}

IDirect3DDevice9* CRendererTestHooks::GetDevice() { return renderer_.GetDevice(); }

HWND__* CRendererTestHooks::GetWindow() { return renderer_.window; }
