// The resources that live as long as the device: effect pool, the four fixed effects, vertex
// declarations, system font, the Poisson disk upload (OnCreateDevice / OnDestroyDevice), and the
// default-pool surfaces and shadow textures rebuilt around every reset (OnResetDevice /
// OnLostDevice). Failed shadow resources switch that shadow kind off instead of failing.
#include <algorithm>
#include <vector>

#include "CKVRRenderer.h"
#include "poisson_disk.h"
#include "random_angles.h"
#include "renderer_log.h"
#include "safe_release.h"

using renderer_log::Line;
using renderer_log::Write;

namespace {

// Every failed path of OnCreateDevice ends with this one error line.
void CreateFailed(ILogger* logger) { Write(logger, Line::Error, "OnCreateDevice failed.", true); }

// The terminating element that D3D9 declarations need, like D3DDECL_END: stream 0xFF and type
// UNUSED.
#define DECL_END {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}

// Pre-transformed quad vertex: a float4 screen position of 16 bytes, colour at 16 and texture
// coordinate at 20, 28 bytes in all.
const D3DVERTEXELEMENT9 kTextureQuads[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    DECL_END};
// The quad layout without texture coordinates: 20 bytes a vertex.
const D3DVERTEXELEMENT9 k2DPrimitives[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    DECL_END};
// Same offsets as the quad layout, but with untransformed positions, so these vertices pass
// through the vertex shader.
const D3DVERTEXELEMENT9 k3DSprites[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    DECL_END};
// Three-float position, then colour at 12: 16 bytes a vertex.
const D3DVERTEXELEMENT9 kVectorImagePoints[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    DECL_END};
// Two-float position, then colour at 8: 12 bytes a vertex.
const D3DVERTEXELEMENT9 kVectorImageLines[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 8, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    DECL_END};
const D3DVERTEXELEMENT9 kMeshPure[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    DECL_END};
// Position, then texture coordinate at 12: 20 bytes a vertex.
const D3DVERTEXELEMENT9 kMeshTextured[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    DECL_END};
// Position, normal at 12 and texture coordinate at 24: 32 bytes a vertex.
const D3DVERTEXELEMENT9 kMeshTexNormal[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    DECL_END};
// Position, tangent, binormal and normal at 12-byte steps, then texture coordinate at 48: 56 bytes
// a vertex.
const D3DVERTEXELEMENT9 kMeshTexTBN[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 48, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    DECL_END};

#undef DECL_END

}  // namespace

// Creates the nine declarations in table order, each written into its member. The first failure is
// logged and returned; declarations made before it stay in their members for OnDestroyDevice to
// release.
HRESULT CKVRRenderer::CreateVertexDeclarations() {
  const struct {
    const D3DVERTEXELEMENT9* elements;
    IDirect3DVertexDeclaration9** member;
    const char* message;
  } kDeclarations[] = {
      {kTextureQuads, &decl_texture_quads, "failure to create vertex declaration for texture quads"},
      {k2DPrimitives, &decl_2D_primitives, "failure to create vertex declaration for 2D primitives"},
      {k3DSprites, &decl_3D_sprites, "failure to create vertex declaration for 3D sprites"},
      {kVectorImagePoints, &decl_vector_image_points, "failure to create vertex declaration for points for vector images"},
      {kVectorImageLines, &decl_vector_image_lines, "failure to create vertex declaration for lines for vector images"},
      {kMeshPure, &decl_mesh_pure, "failure to create vertex declaration for pure meshes"},
      {kMeshTextured, &decl_mesh_textured, "failure to create vertex declaration for textured meshes"},
      {kMeshTexNormal, &decl_mesh_tex_normal, "failure to create vertex declaration for meshes with dtexture and normal"},
      {kMeshTexTBN, &decl_mesh_tex_tbn, "failure to create vertex declaration for meshes with dtexture and normal"},
  };
  // Each entry's message is logged through "%s", so its text is never read as a format.
  for (const auto& declaration : kDeclarations) {
    HRESULT hr = device->CreateVertexDeclaration(declaration.elements, declaration.member);
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "%s", declaration.message);
      return hr;
    }
  }
  return S_OK;
}

// Builds a Poisson disk of the clamped tap counts and copies it into the sky-box effect's array.
// For example, overall 40 and estimate 8 become 32 and 8, while overall 16 and estimate 20 become
// 16 and 16.
HRESULT CKVRRenderer::UploadPoissonDisk() {
  // The effect array holds 32 taps; the estimate taps are part of them.
  const uint32_t overall = std::min<uint32_t>(sm_overall_sample_count, 32);
  const uint32_t estimate = std::min<uint32_t>(sm_estimate_sample_count, overall);
  PoissonDisk disk(logger, estimate, overall);
  const std::vector<PoissonSample>& samples = disk.Samples();
  // An empty disk leaves the effect's array unchanged and counts as success.
  if (samples.empty()) return S_OK;
  // The byte count is the number of taps times sizeof(PoissonSample).
  HRESULT hr = effect_SkyBox.effect->SetValue(effect_SkyBox.sm_poisson_disk, samples.data(),
                                              static_cast<UINT>(samples.size() * sizeof(PoissonSample)));
  if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "failure to set poisson disk to effect");
  return hr;
}

// Runs after d3d->CreateDevice succeeds. It moves earlier resources to the new device, then
// creates the pool, the four fixed effects, the declarations, their techniques, the Poisson disk
// and the system font. Last, OnResetDevice builds the default-pool resources and begins the first
// scene. Any failure returns at once; CreateDirect3DDevice then calls OnDestroyDevice and releases
// the device.
HRESULT CKVRRenderer::OnCreateDevice() {
  // Draw lists built on the previous device hold its effects and declarations.
  ++device_generation;
  // Meshes, textures and vector images made on an earlier device come along with their contents.
  const std::vector<CDeviceResourceHolder*> holders(deviceResourceHolders.begin(), deviceResourceHolders.end());
  // A failed move is logged but does not stop device creation.
  for (CDeviceResourceHolder* holder : holders)
    if (HRESULT moved = holder->MoveToDevice(device); FAILED(moved))
      KVR_REPORT(logger, LOG_ERROR, moved, "failure to move a resource to the new device");
  HRESULT hr = D3DXCreateEffectPool(&pEffectPool);
  if (FAILED(hr)) {
    // The pooled effects then share nothing; creation goes on.
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to create effect pool");
    pEffectPool = nullptr;
  }
  auto fail = [this](HRESULT code) {
    CreateFailed(logger);
    return code;
  };
  // The effects are made in this order, before the declarations; the first failure stops
  // everything after it.
  if (FAILED(hr = pEffect_2D.Create(*this))) return fail(hr);
  if (FAILED(hr = effect_3DParticles.Create(*this))) return fail(hr);
  if (FAILED(hr = effect_vector_image.Create(*this))) return fail(hr);
  if (FAILED(hr = effect_SkyBox.Create(*this))) return fail(hr);
  if (FAILED(hr = CreateVertexDeclarations())) return fail(hr);

  // The technique is chosen once here for each of these two effects.
  hr = pEffect_2D.effect->SetTechnique("_2D");
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to set \"_2D\" technique");
    return fail(hr);
  }
  hr = effect_SkyBox.effect->SetTechnique("SimpleSkyBox");
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to set \"SimpleSkyBox\" technique");
    return fail(hr);
  }

  // Skipped when both shadow kinds are off, as CreateDevice leaves them without shader model 3.
  if (enable_2D_shadow_maps || enable_cube_shadow_maps) {
    if (FAILED(hr = UploadPoissonDisk())) return fail(hr);
  }

  // System font: Lucida Console, 12 pixels high, 7 wide, weight 400, one mip level.
  hr = D3DXCreateFontA(device, 12, 7, 400, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, "Lucida Console", &pSystemFont);
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to create system font");
    return fail(hr);
  }
  // OnCreateDevice returns whatever OnResetDevice returns, so a failing Clear there fails
  // creation.
  return OnResetDevice();
}

// Releases every D3DPOOL_DEFAULT resource and every surface taken from the device or from a
// default-pool texture; D3D9 Reset fails while any of them is still held. Used by OnLostDevice,
// and so by OnDestroyDevice.
void CKVRRenderer::ReleaseDefaultPoolResources() {
  SafeRelease(back_buffer_color);
  SafeRelease(back_buffer_depth);
  SafeRelease(texture_target_color);
  SafeRelease(texture_target_depth);
  SafeRelease(resolve_surface);
  SafeRelease(sm_angles_texture);
  SafeRelease(shadow_map_2D_color_surface);
  SafeRelease(shadow_map_2D_depth_surface);
  SafeRelease(shadow_map_2D_color);
  SafeRelease(shadow_map_2D_depth);
  // Each of the six face surfaces holds its own reference, so all are released along with the cube
  // texture.
  for (IDirect3DSurface9*& face : cube_shadow_map_faces) SafeRelease(face);
  SafeRelease(cube_shadow_map);
  SafeRelease(cube_shadow_map_depth);
  SafeRelease(cube_face_idx_texture);
}

// Prepares for a Reset: leaves 2D mode when there is a device, then forwards OnLostDevice to the
// fixed effects, the cached variants and the font. It also unbinds the sky-box textures and
// releases the default-pool resources. Every step runs even after a failure; the result is the
// last failure seen, or S_OK.
HRESULT CKVRRenderer::OnLostDevice() {
  HRESULT result = S_OK;
  if (device) {
    HRESULT hr = End2DMode();
    if (FAILED(hr)) result = hr;
  }
  auto forward = [&](ID3DXEffect* effect, const char* message) {
    if (!effect) return;
    HRESULT hr = effect->OnLostDevice();
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "%s", message);
      result = hr;
    }
  };
  forward(pEffect_2D.effect, "pEffect_2D->OnLostDevice() failed");
  forward(effect_3DParticles.effect, "effect_3DParticles->OnLostDevice() failed");
  forward(effect_vector_image.effect, "effect_vector_image->OnLostDevice() failed");
  forward(effect_SkyBox.effect, "effect_SkyBox->OnLostDevice() failed");
  // Only cache entries that still hold a variant are forwarded.
  for (auto& entry : effect3D_cache) {
    if (entry.second.variant) forward(entry.second.variant->effect, "cur_effect->OnLostDevice() failed");
  }
  if (pSystemFont) {
    HRESULT hr = pSystemFont->OnLostDevice();
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "pSystemFont->OnLostDevice() failed");
      result = hr;
    }
  }
  // The shared texture parameters hold default-pool textures, which would keep Reset failing.
  if (effect_SkyBox.effect) {
    for (D3DXHANDLE handle : {effect_SkyBox.sm_angles_texture, effect_SkyBox.cube_face_idx_texture,
                              effect_SkyBox._2D_shadow_map, effect_SkyBox.cube_shadow_map}) {
      if (handle) effect_SkyBox.effect->SetTexture(handle, nullptr);
    }
  }
  ReleaseDefaultPoolResources();
  if (FAILED(result)) Write(logger, Line::Error, "OnLostDevice() failed.", true);
  return result;
}

// Creates a default-pool A8 texture of sm_angles_texture_res[0] by [1] texels filled with random
// angles. A default-pool texture cannot be locked, so the angles are written into a system-memory
// staging texture and copied with UpdateTexture; the caller releases that staging texture. Any
// failure switches off both kinds of shadow map.
void CKVRRenderer::CreateRandomAnglesTexture(const D3DDISPLAYMODE& mode, IDirect3DTexture9*& staging) {
  const D3DDEVTYPE type = device_caps.DeviceType;
  const UINT adapter = device_caps.AdapterOrdinal;
  auto fail = [this](HRESULT hr, const char* message) {
    KVR_REPORT(logger, LOG_ERROR, hr, "%s", message);
    enable_2D_shadow_maps = 0;
    enable_cube_shadow_maps = 0;
  };
  const char* kMessage = "failure to create random angles texture for shadow map sample positions";
  // Checked against the adapter format with no usage flags, since A8 only needs to work as a plain
  // texture.
  HRESULT hr = d3d->CheckDeviceFormat(adapter, type, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_A8);
  if (FAILED(hr)) return fail(hr, kMessage);
  const UINT width = sm_angles_texture_res[0], height = sm_angles_texture_res[1];
  hr = device->CreateTexture(width, height, 1, 0, D3DFMT_A8, D3DPOOL_DEFAULT, &sm_angles_texture, nullptr);
  if (FAILED(hr)) return fail(hr, kMessage);
  hr = device->CreateTexture(width, height, 1, 0, D3DFMT_A8, D3DPOOL_SYSTEMMEM, &staging, nullptr);
  if (FAILED(hr)) return fail(hr, kMessage);
  D3DLOCKED_RECT locked;
  hr = staging->LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) return fail(hr, kMessage);
  // The locked pitch is passed on because a row may be wider than width bytes.
  FillRandomAngles(static_cast<uint8_t*>(locked.pBits), locked.Pitch, width, height);
  staging->UnlockRect(0);
  hr = device->UpdateTexture(staging, sm_angles_texture);
  if (FAILED(hr)) return fail(hr, kMessage);
  hr = effect_SkyBox.effect->SetTexture(effect_SkyBox.sm_angles_texture, sm_angles_texture);
  if (FAILED(hr)) return fail(hr, "failure to set random angles texture for shadow map sample positions");
  // The resolution goes to the effect as two ints; 64 by 64 texels gives {64, 64}.
  const INT resolution[2] = {static_cast<INT>(width), static_cast<INT>(height)};
  hr = effect_SkyBox.effect->SetIntArray(effect_SkyBox.sm_angles_texture_res, resolution, 2);
  if (FAILED(hr)) return fail(hr, "failure to set random angles texture resolution for shadow map sample positions");
}

// Creates the 2D shadow map: an X1R5G5B5 render-target texture and a D24X8 depth texture, both
// _2D_sm_res[0] by [1], plus their level-0 surfaces for rendering into. Both formats are checked
// against the adapter format first. A failure logs and switches off only 2D shadow maps; what was
// already made waits for ReleaseDefaultPoolResources.
void CKVRRenderer::Create2DShadowMap(const D3DDISPLAYMODE& mode) {
  const D3DDEVTYPE type = device_caps.DeviceType;
  const UINT adapter = device_caps.AdapterOrdinal;
  auto fail = [this](HRESULT hr, const char* message) {
    KVR_REPORT(logger, LOG_ERROR, hr, "%s", message);
    enable_2D_shadow_maps = 0;
  };
  HRESULT hr = d3d->CheckDeviceFormat(adapter, type, mode.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                      D3DFMT_X1R5G5B5);
  if (FAILED(hr)) return fail(hr, "CheckDeviceFormat() for shadow map color texure failed");
  hr = d3d->CheckDeviceFormat(adapter, type, mode.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24X8);
  if (FAILED(hr)) return fail(hr, "CheckDeviceFormat() for shadow map depth texture failed");
  hr = device->CreateTexture(_2D_sm_res[0], _2D_sm_res[1], 1, D3DUSAGE_RENDERTARGET, D3DFMT_X1R5G5B5, D3DPOOL_DEFAULT,
                             &shadow_map_2D_color, nullptr);
  if (FAILED(hr)) return fail(hr, "failure to create shadow map color texture");
  hr = device->CreateTexture(_2D_sm_res[0], _2D_sm_res[1], 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT,
                             &shadow_map_2D_depth, nullptr);
  if (FAILED(hr)) return fail(hr, "failure to create shadow map depth texture");
  hr = shadow_map_2D_color->GetSurfaceLevel(0, &shadow_map_2D_color_surface);
  if (FAILED(hr)) return fail(hr, "failure to get shadow map color surface");
  hr = shadow_map_2D_depth->GetSurfaceLevel(0, &shadow_map_2D_depth_surface);
  if (FAILED(hr)) return fail(hr, "failure to get shadow map depth surface");
}

// Creates the cube shadow map: an R32F render-target cube with faces of cube_sm_res, its six face
// surfaces, and a matching square D24X8 depth surface. It also makes a 1x1 A8 cube holding each
// face's own number, filled through a system-memory staging cube that the caller releases.
// Failures switch off only cube shadow maps, except the final SetTexture, which is only logged.
void CKVRRenderer::CreateCubeShadowMap(const D3DDISPLAYMODE& mode, IDirect3DCubeTexture9*& staging) {
  const D3DDEVTYPE type = device_caps.DeviceType;
  const UINT adapter = device_caps.AdapterOrdinal;
  auto fail = [this](HRESULT hr, const char* message) {
    KVR_REPORT(logger, LOG_ERROR, hr, "%s", message);
    enable_cube_shadow_maps = 0;
  };
  HRESULT hr =
      d3d->CheckDeviceFormat(adapter, type, mode.Format, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F);
  if (FAILED(hr)) return fail(hr, "CheckDeviceFormat() for cube shadow map texture failed");
  hr = d3d->CheckDeviceFormat(adapter, type, mode.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8);
  if (FAILED(hr)) return fail(hr, "CheckDeviceFormat() for cube shadow map depth surface failed");
  hr = d3d->CheckDeviceFormat(adapter, type, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_A8);
  if (FAILED(hr)) return fail(hr, "CheckDeviceFormat() for cube shadow map idx texture failed");
  hr = device->CreateCubeTexture(cube_sm_res, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT,
                                 &cube_shadow_map, nullptr);
  if (FAILED(hr)) return fail(hr, "failure to create cube shadow map texture");
  for (int face = 0; face < 6; ++face) {
    hr = cube_shadow_map->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &cube_shadow_map_faces[face]);
    if (FAILED(hr)) return fail(hr, "failure to get cube shadow map color surface");
  }
  hr = device->CreateDepthStencilSurface(cube_sm_res, cube_sm_res, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                         &cube_shadow_map_depth, nullptr);
  if (FAILED(hr)) return fail(hr, "failure to create cube shadow map depth surface");
  // A level count of 0 asks for the full mip chain, which for a 1x1 cube is a single level.
  hr = device->CreateCubeTexture(1, 1, 0, D3DFMT_A8, D3DPOOL_DEFAULT, &cube_face_idx_texture, nullptr);
  if (FAILED(hr)) return fail(hr, "failure to create face idx texure");
  hr = device->CreateCubeTexture(1, 1, 0, D3DFMT_A8, D3DPOOL_SYSTEMMEM, &staging, nullptr);
  if (FAILED(hr)) return fail(hr, "failure to create face idx init texure");
  // Each face's single texel gets that face's D3DCUBEMAP_FACES value, from 0 for +X to 5 for -Z,
  // so sampling along a direction returns the face it hits.
  for (int face = 0; face < 6; ++face) {
    const auto cubeFace = static_cast<D3DCUBEMAP_FACES>(face);
    D3DLOCKED_RECT locked;
    hr = staging->LockRect(cubeFace, 0, &locked, nullptr, 0);
    if (FAILED(hr)) return fail(hr, "failure to lock face idx surface");
    *static_cast<BYTE*>(locked.pBits) = static_cast<BYTE>(face);
    hr = staging->UnlockRect(cubeFace, 0);
    if (FAILED(hr)) return fail(hr, "failure to unlock face idx surface");
  }
  hr = device->UpdateTexture(staging, cube_face_idx_texture);
  if (FAILED(hr)) return fail(hr, "failure to init face idx textur");
  hr = effect_SkyBox.effect->SetTexture(effect_SkyBox.cube_face_idx_texture, cube_face_idx_texture);
  if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "failure to set face idx texture");
}

// Rebuilds what OnLostDevice released, after creation or a Reset. It refreshes device_caps,
// forwards OnResetDevice, fetches the back buffer and depth surface, recreates the shadow
// resources, begins a scene, restores an active texture target and clears. Only a caps failure
// returns early; later failures are logged, and the result is Clear's.
HRESULT CKVRRenderer::OnResetDevice() {
  // Read first because the shadow creators take the device type and adapter ordinal from
  // device_caps.
  HRESULT hr = device->GetDeviceCaps(&device_caps);
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to get device caps");
    return hr;
  }
  auto forward = [&](ID3DXEffect* effect, const char* message) {
    if (!effect) return;
    HRESULT result = effect->OnResetDevice();
    if (FAILED(result)) KVR_REPORT(logger, LOG_ERROR, result, "%s", message);
  };
  forward(pEffect_2D.effect, "pEffect_2D->OnResetDevice() failed");
  forward(effect_3DParticles.effect, "effect_3DParticles->OnResetDevice() failed");
  forward(effect_vector_image.effect, "effect_vector_image->OnResetDevice() failed");
  forward(effect_SkyBox.effect, "effect_SkyBox->OnResetDevice() failed");
  for (auto& entry : effect3D_cache) {
    if (entry.second.variant) forward(entry.second.variant->effect, "cur_effect->OnResetDevice() failed");
  }
  if (pSystemFont) {
    HRESULT result = pSystemFont->OnResetDevice();
    if (FAILED(result)) KVR_REPORT(logger, LOG_ERROR, result, "pSystemFont->OnResetDevice() failed");
  }

  SafeRelease(back_buffer_color);
  SafeRelease(back_buffer_depth);
  hr = device->GetRenderTarget(0, &back_buffer_color);
  if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "failure to get render target");
  hr = device->GetDepthStencilSurface(&back_buffer_depth);
  if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "failure to get depth stencil");

  D3DDISPLAYMODE mode = {};
  // The shadow format checks are made against this current adapter format.
  d3d->GetAdapterDisplayMode(device_caps.AdapterOrdinal, &mode);
  IDirect3DTexture9* anglesStaging = nullptr;
  IDirect3DCubeTexture9* faceStaging = nullptr;
  // The angles texture comes first because its failure switches off both kinds, which the two
  // checks below then see.
  if (enable_2D_shadow_maps || enable_cube_shadow_maps) {
    CreateRandomAnglesTexture(mode, anglesStaging);
    if (enable_2D_shadow_maps) Create2DShadowMap(mode);
    if (enable_cube_shadow_maps) CreateCubeShadowMap(mode, faceStaging);
  }
  // The staging copies are released here whatever the shadow creators achieved.
  SafeRelease(anglesStaging);
  SafeRelease(faceStaging);

  // Reset leaves the device inside a begun scene, as Present does between frames.
  hr = device->BeginScene();
  if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "failure to begin scene");

  // When drawing goes to a texture target, its surfaces are recreated and bound again in place of
  // the back buffer.
  if (current_render_target) {
    hr = CreateTextureTargetSurfaces();
    if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "failure to recreate texture targets");
    hr = device->SetRenderTarget(0, *active_color_surface);
    if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "failure to set texture render target");
    hr = device->SetDepthStencilSurface(*active_depth_surface);
    if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "failure to set texture depth stencil");
  }

  hr = device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear_color, 1.0f, 0);
  if (FAILED(hr)) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to clear buffers");
    Write(logger, Line::Error, "OnResetDevice() failed.", true);
  }
  return hr;
}

// Releases everything OnCreateDevice made: first the OnLostDevice work, then the fixed effects,
// the pool, the cached 3D effect variants, the nine declarations and the font. The result comes
// only from OnLostDevice.
HRESULT CKVRRenderer::OnDestroyDevice() {
  HRESULT result = OnLostDevice();
  pEffect_2D.ReleaseEffect();
  effect_3DParticles.ReleaseEffect();
  effect_vector_image.ReleaseEffect();
  SafeRelease(pEffectPool);
  effect_SkyBox.ReleaseEffect();
  // Variants belong to the device they were compiled for; holders of a variant see it unusable.
  for (auto& entry : effect3D_cache) {
    if (entry.second.variant) entry.second.variant->ReleaseEffect();
  }
  // Cleared after every variant has released its effect, so the next device starts with an empty
  // cache.
  effect3D_cache.clear();
  SafeRelease(decl_texture_quads);
  SafeRelease(decl_2D_primitives);
  SafeRelease(decl_vector_image_points);
  SafeRelease(decl_vector_image_lines);
  SafeRelease(decl_3D_sprites);
  SafeRelease(decl_mesh_pure);
  SafeRelease(decl_mesh_textured);
  SafeRelease(decl_mesh_tex_normal);
  SafeRelease(decl_mesh_tex_tbn);
  SafeRelease(pSystemFont);
  if (FAILED(result)) Write(logger, Line::Error, "OnDestroyDevice() failed.", true);
  return result;
}
