// The renderer scene: camera setters and getters, projection of points and pixels through the
// current viewport, the Add operations and their membership handles, the clear colour and the
// Create operations of scenes, lights and sky boxes, and RenderScene, the one place that fixes
// the order of a scene's passes. The sky box pass, its first drawing pass, lives here too.
#include "scene.h"

#include <cmath>
#include <cstring>

#include "../IUnknown_functions_definitions.h"
#include "../mesh.h"
#include "../renderer_log.h"
#include "render_steps.h"
#include "skybox.h"

namespace {

using VectorImage3DHandle =
    CKVRRenderer::CD3D9IterHandle<CKVRRenderer::CD3D9Scene, CVectorImageInstance3D>;
using VectorImage2DHandle =
    CKVRRenderer::CD3D9IterHandle<CKVRRenderer::CD3D9Scene, CVectorImageInstance2D>;

const D3DXMATRIX kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A singular matrix has no inverse: the identity stands in, so nothing reads stale values.
D3DXMATRIX InverseOrIdentity(const D3DXMATRIX& matrix) {
  D3DXMATRIX inverse;
  return D3DXMatrixInverse(&inverse, nullptr, &matrix) ? inverse : kIdentity;
}

// The item behind an interface when it is of the expected class and made by this renderer.
template <typename Own, typename Interface>
Own* OwnItem(CKVRRenderer* renderer, Interface* item) {
  Own* own = dynamic_cast<Own*>(item);
  return own && own->Renderer() == renderer ? own : nullptr;
}

// A colour channel as a byte: 255 from 1 up, 0 from 0 down (and for NaN), else rounded.
uint32_t ChannelByte(float c) {
  if (c >= 1.0f) return 255;
  if (!(c > 0.0f)) return 0;
  return static_cast<uint32_t>(c * 255.0f + 0.5f);
}

}  // namespace

// ---- the scene ----

CKVRRenderer::CD3D9Scene::~CD3D9Scene() {
  if (cull_tree_root) static_cast<IRenderer::ICullTreeNode*>(cull_tree_root)->Release();
  if (sky_box) sky_box->Release();
}

KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CD3D9Scene, IRenderer::IScene, IID_IRenderer_IScene,
                           GetParent()->GetLogger())

void CKVRRenderer::CD3D9Scene::SetView(const D3DXMATRIX& matrix) {
  view = matrix;
  inverse_view = InverseOrIdentity(matrix);
}

void CKVRRenderer::CD3D9Scene::SetProjection(const D3DXMATRIX& matrix) {
  projection = matrix;
  inverse_projection = InverseOrIdentity(matrix);
}

HRESULT CKVRRenderer::CD3D9Scene::SetViewMatrix(const float m[12]) {
  if (!m) return S_FALSE;
  SetView(D3DXMATRIX(m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, m[9], m[10], m[11], 1));
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::SetViewLookAt(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ,
                                                float upX, float upY, float upZ) {
  const D3DXVECTOR3 eye(eyeX, eyeY, eyeZ), at(atX, atY, atZ), up(upX, upY, upZ);
  D3DXMATRIX matrix;
  D3DXMatrixLookAtRH(&matrix, &eye, &at, &up);
  SetView(matrix);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::SetOrthoOffCenter(float left, float right, float bottom, float top, float zNear,
                                                    float zFar) {
  D3DXMATRIX matrix;
  D3DXMatrixOrthoOffCenterRH(&matrix, left, right, bottom, top, zNear, zFar);
  SetProjection(matrix);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::SetOrtho(float width, float height, float zNear, float zFar) {
  D3DXMATRIX matrix;
  D3DXMatrixOrthoRH(&matrix, width, height, zNear, zFar);
  SetProjection(matrix);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::SetPerspectiveOffCenter(float left, float right, float bottom, float top,
                                                          float zNear, float zFar) {
  D3DXMATRIX matrix;
  D3DXMatrixPerspectiveOffCenterRH(&matrix, left, right, bottom, top, zNear, zFar);
  SetProjection(matrix);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::SetPerspective(float width, float height, float zNear, float zFar) {
  D3DXMATRIX matrix;
  D3DXMatrixPerspectiveRH(&matrix, width, height, zNear, zFar);
  SetProjection(matrix);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::SetPerspectiveFov(float fovY, float aspect, float zNear, float zFar) {
  D3DXMATRIX matrix;
  D3DXMatrixPerspectiveFovRH(&matrix, fovY, aspect, zNear, zFar);
  SetProjection(matrix);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::GetInverseViewMatrix(float out[12]) {
  if (!out) return S_FALSE;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column) out[row * 3 + column] = inverse_view.m[row][column];
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::GetProjectionMatrix(float out[16]) {
  if (!out) return S_FALSE;
  std::memcpy(out, &projection, sizeof(float) * 16);
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::ProjectPoint(const float point[3], float pixel[2]) {
  if (!point || !pixel) return E_POINTER;
  CKVRRenderer* renderer = GetParent();
  return KVR_GUARD(renderer->logger, [&]() -> HRESULT {
    if (!renderer->device) return renderer->NoDevice(__FILE__, __LINE__);
    D3DVIEWPORT9 viewport = {};
    HRESULT hr = renderer->device->GetViewport(&viewport);
    if (FAILED(hr)) {
      KVR_REPORT(renderer->logger, LOG_ERROR, hr, "failure to project pixel");
      return hr;
    }
    const D3DXVECTOR3 world(point[0], point[1], point[2]);
    D3DXVECTOR3 projected;
    D3DXVec3Project(&projected, &world, &viewport, &projection, &view, nullptr);
    pixel[0] = projected.x + 0.5f;
    pixel[1] = projected.y + 0.5f;
    // The viewport's own rectangle, its offsets included.
    const float left = float(viewport.X), top = float(viewport.Y);
    const bool inside = pixel[0] >= left && pixel[0] <= left + float(viewport.Width) && pixel[1] >= top &&
                        pixel[1] <= top + float(viewport.Height) && projected.z >= 0.0f && projected.z <= 1.0f;
    return inside ? S_OK : S_FALSE;
  });
}

HRESULT CKVRRenderer::CD3D9Scene::UnprojectPixel(const float pixel[2], float nearPoint[3], float farPoint[3]) {
  if (!pixel || !nearPoint || !farPoint) return E_POINTER;
  CKVRRenderer* renderer = GetParent();
  return KVR_GUARD(renderer->logger, [&]() -> HRESULT {
    if (!renderer->device) return renderer->NoDevice(__FILE__, __LINE__);
    D3DVIEWPORT9 viewport = {};
    HRESULT hr = renderer->device->GetViewport(&viewport);
    if (FAILED(hr)) {
      KVR_REPORT(renderer->logger, LOG_ERROR, hr, "failure to unproject pixel");
      return hr;
    }
    const float x = pixel[0] - 0.5f, y = pixel[1] - 0.5f;
    float* outs[2] = {nearPoint, farPoint};
    for (int i = 0; i < 2; ++i) {
      const D3DXVECTOR3 screen(x, y, float(i));
      D3DXVECTOR3 world(0, 0, 0);
      D3DXVec3Unproject(&world, &screen, &viewport, &projection, &view, nullptr);
      outs[i][0] = world.x, outs[i][1] = world.y, outs[i][2] = world.z;
    }
    return hr;
  });
}

HRESULT CKVRRenderer::CD3D9Scene::SetCullTreeRoot(ICullTreeNode* root) {
  CD3D9CullTreeNode* own = root ? OwnCullTreeNode(GetParent(), root) : nullptr;
  if (root && !own) return E_INVALIDARG;
  // The caller's reference keeps the same node alive between the release and the new one.
  if (cull_tree_root) static_cast<ICullTreeNode*>(cull_tree_root)->Release();
  cull_tree_root = nullptr;
  if (own) {
    root->AddRef();
    cull_tree_root = own;
  }
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::SetSkyBox(IUnknown* given) {
  // Any object is kept; the sky box pass draws only this renderer's simple sky boxes.
  if (sky_box) sky_box->Release();
  sky_box = nullptr;
  if (given) {
    given->AddRef();
    sky_box = given;
  }
  return S_OK;
}

// One body for the four Add operations: the handle references the scene, the list the item.
#define KVR_SCENE_ADD(Handle, Own, list, setsRebuild)                    \
  if (!handle) return E_POINTER;                                         \
  *handle = nullptr;                                                     \
  if (!item) return E_POINTER;                                           \
  Own* own = OwnItem<Own>(GetParent(), item);                            \
  if (!own) return E_INVALIDARG;                                         \
  return KVR_GUARD(GetParent()->logger, [&]() -> HRESULT {               \
    *handle = static_cast<CRefCount*>(new Handle(this, list, own));     \
    if (setsRebuild) rebuild_draw_lists = true;                          \
    return S_OK;                                                         \
  })

HRESULT CKVRRenderer::CD3D9Scene::AddInstance(IInstance* item, IUnknown** handle) {
  KVR_SCENE_ADD(CD3D9InstanceIterHandle, CInstance, instances, true);
}

HRESULT CKVRRenderer::CD3D9Scene::AddLight(ILightSource* item, IUnknown** handle) {
  KVR_SCENE_ADD(CD3D9LightIterHandle, CD3D9LightSource, lights, true);
}

HRESULT CKVRRenderer::CD3D9Scene::AddVectorImageInstance3D(IVectorImageInstance3D* item, IUnknown** handle) {
  KVR_SCENE_ADD(VectorImage3DHandle, CVectorImageInstance3D, vector_images_3D, false);
}

HRESULT CKVRRenderer::CD3D9Scene::AddVectorImageInstance2D(IVectorImageInstance2D* item, IUnknown** handle) {
  KVR_SCENE_ADD(VectorImage2DHandle, CVectorImageInstance2D, vector_images_2D, false);
}

#undef KVR_SCENE_ADD

// ---- IRenderer ----

HRESULT CKVRRenderer::SetClearColor(float r, float g, float b) {
  clear_color = 0xFF000000u | ChannelByte(r) << 16 | ChannelByte(g) << 8 | ChannelByte(b);
  return S_OK;
}

HRESULT CKVRRenderer::CreateLightSource(ILightSource** out) { return KVR_CREATE_OBJECT(CD3D9LightSource, out); }

HRESULT CKVRRenderer::CreateSimpleSkyBox(ISimpleSkyBox** out) { return KVR_CREATE_OBJECT(CD3D9SimpleSkyBox, out); }

HRESULT CKVRRenderer::CreateScene(IScene** out) { return KVR_CREATE_OBJECT(CD3D9Scene, out); }

// ---- the sky box pass ----

namespace {

#define KVR_SKY_CHECK(call, message)                       \
  do {                                                     \
    HRESULT checked = (call);                              \
    if (FAILED(checked)) {                                 \
      KVR_REPORT(logger, LOG_ERROR, checked, message);     \
      return checked;                                      \
    }                                                      \
  } while (0)

// Begin, BeginPass, the draw, EndPass and End of one sky instance. After a failure the pass and
// the effect that were opened are closed again (their own failures unreported), so the effect
// is never left begun.
HRESULT DrawSkyInstance(CKVRRenderer& renderer, CKVRRenderer::CD3D9MeshBase& mesh) {
  ILogger* logger = renderer.GetLogger();
  IDirect3DDevice9* device = renderer.GetDevice();
  ID3DXEffect* effect = renderer.effect_SkyBox.effect;
  KVR_SKY_CHECK(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), "failure to begin skybox effect");
  bool passOpen = false;
  HRESULT hr = [&]() -> HRESULT {
    KVR_SKY_CHECK(effect->BeginPass(0), "failure to begin pass for skybox effect");
    passOpen = true;
    KVR_SKY_CHECK(device->SetVertexDeclaration(renderer.decl_mesh_textured),
                  "failure to set vertex declaration for skybox mesh");
    KVR_SKY_CHECK(device->SetStreamSource(0, mesh.vertex_buffer, 0, 20), "failure to set stream source for skybox mesh");
    KVR_SKY_CHECK(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, mesh.triangle_count), "failure to draw skybox");
    passOpen = false;
    KVR_SKY_CHECK(effect->EndPass(), "failure to end pass for skybox effect");
    return S_OK;
  }();
  if (FAILED(hr)) {
    if (passOpen) effect->EndPass();
    effect->End();
    return hr;
  }
  KVR_SKY_CHECK(effect->End(), "failure to end skybox effect");
  return S_OK;
}

// Publishes the camera through the sky box effect (shared with every effect of the pool), then
// draws the visible sky instances of the scene's sky box in the order of addition.
HRESULT DrawSkyBox(CKVRRenderer& renderer, CKVRRenderer::CD3D9Scene& scene) {
  ILogger* logger = renderer.GetLogger();
  IDirect3DDevice9* device = renderer.GetDevice();
  CEffect_SkyBox& sky = renderer.effect_SkyBox;
  KVR_SKY_CHECK(sky.effect->SetMatrix(sky.projection_matrix, &scene.projection),
                "failure to set projection matrix for skybox");
  KVR_SKY_CHECK(sky.effect->SetMatrix(sky.view_matrix, &scene.view), "failure to set view matrix for skybox");
  auto* box = dynamic_cast<CD3D9SimpleSkyBox*>(scene.sky_box);
  if (!box || box->Renderer() != &renderer) return S_OK;
  D3DXMATRIX viewProjection;
  D3DXMatrixMultiply(&viewProjection, &scene.view, &scene.projection);
  for (const auto& item : box->instances) {
    CSimpleSkyInstance& instance = *item.Get();
    if (!instance.visible) continue;
    // Tested whatever the culling switch: a face behind the camera costs nothing.
    D3DXMATRIX modelToClip;
    D3DXMatrixMultiply(&modelToClip, &instance.world_matrix, &viewProjection);
    if (IsBoxOutsideFrustum(instance.box, modelToClip)) continue;
    auto* mesh = dynamic_cast<CKVRRenderer::CD3D9MeshTextured_1VB*>(instance.mesh);
    if (!mesh || !mesh->vertex_buffer) continue;
    KVR_SKY_CHECK(sky.effect->SetMatrix(sky.world_matrix, &instance.world_matrix),
                  "failure to set world matrix for skybox");
    KVR_SKY_CHECK(device->SetRenderState(D3DRS_FILLMODE, instance.fill_mode), "failure to set fill mode for skybox");
    KVR_SKY_CHECK(device->SetRenderState(D3DRS_CULLMODE, instance.cull_mode), "failure to set cull mode for skybox");
    if (!instance.texture) continue;
    KVR_SKY_CHECK(sky.effect->SetTexture(sky.ambient_diffuse_texture, instance.texture->texture),
                  "failure to set texture for skybox");
    HRESULT hr = DrawSkyInstance(renderer, *mesh);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

#undef KVR_SKY_CHECK

}  // namespace

// ---- RenderScene ----

HRESULT CKVRRenderer::RenderScene(IScene* given) {
  if (!given) return E_POINTER;
  CD3D9Scene* scene = OwnItem<CD3D9Scene>(this, given);
  if (!scene) return E_INVALIDARG;
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    // 1. Leave 2D drawing.
    HRESULT hr = End2DMode();
    if (FAILED(hr)) return hr;
    // 2. The current render target's size. A lost device draws nothing until "Fps Timer" has
    // reset it, and a failed reset leaves its surfaces released.
    const HRESULT level = device->TestCooperativeLevel();
    IDirect3DSurface9* target = *active_color_surface;
    if (level == D3DERR_DEVICELOST || level == D3DERR_DEVICENOTRESET || !target) return D3DERR_DEVICELOST;
    D3DSURFACE_DESC desc = {};
    if (FAILED(hr = target->GetDesc(&desc))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to get rendertarget desc");
      return hr;
    }
    // 3. Published for every effect of the pool.
    const INT resolution[2] = {INT(desc.Width), INT(desc.Height)};
    if (FAILED(hr = effect_SkyBox.effect->SetIntArray(effect_SkyBox.rt_res, resolution, 2))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to set rendertarget resolution");
      return hr;
    }
    // 4. The camera, then the sky box.
    if (FAILED(hr = DrawSkyBox(*this, *scene))) return hr;
    // 5. Draw lists, rebuilt after instances or lights were added or removed.
    if (DrawListsOutdated(*this, *scene)) {
      if (FAILED(hr = RebuildDrawLists(*this, *scene))) return hr;
      scene->rebuild_draw_lists = false;
    }
    // 6. Shadow casters' bounds.
    if (enable_2D_shadow_maps || enable_cube_shadow_maps) UpdateShadowBounds(*scene);
    // 7. Shadow maps and lit meshes; the passes report their own failures.
    HRESULT litResult = S_OK;
    if (FAILED(hr = RunLightPasses(*this, *scene, litResult))) return hr;
    // 8, 9. Vector image instances, 3D then 2D.
    if (FAILED(hr = DrawVectorImages3D(*this, *scene))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to draw 3D vector images");
      return hr;
    }
    if (FAILED(hr = DrawVectorImages2D(*this, *scene))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to draw 2D vector images");
      return hr;
    }
    // 10. Particles last; a frame whose lit draws failed does not report success.
    hr = DrawParticles(*this, *scene);
    return SUCCEEDED(hr) && FAILED(litResult) ? litResult : hr;
  });
}
