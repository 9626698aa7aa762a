// The shadow map passes: a depth map for a directional light, fitted to the casters' box in
// light space (and, with the clip setting, to the part the camera sees), and up to six cube faces
// of linear depth for a point light, each face drawn only where it looks into the camera's view
// volume. World space is right-handed; the cube faces use left-handed look-at matrices behind a
// z flip. S_FALSE means nothing was drawn: there was nothing to shadow (no casters, a box that
// is not finite, or a fit left empty by the camera's view).
#include <cmath>

#include "../renderer_log.h"
#include "CRenderPath.h"
#include "light_source.h"
#include "scene.h"

namespace {

using Light = CKVRRenderer::CD3D9LightSource;

// The camera's view volume in clip space (Direct3D depth 0..1).
AxisAlignedBox ClipBox() {
  AxisAlignedBox box;
  box.minimum[0] = box.minimum[1] = -1, box.minimum[2] = 0;
  box.maximum[0] = box.maximum[1] = box.maximum[2] = 1;
  box.valid = true;
  return box;
}

HRESULT ReleaseTextures(IDirect3DDevice9* device) {
  for (DWORD stage = 0; stage < 16; ++stage)
    if (HRESULT hr = device->SetTexture(stage, nullptr); FAILED(hr)) return hr;
  return S_OK;
}

// World (right-handed) to the left-handed space of a look-at from the light at P' = (x, y, -z).
D3DXMATRIX FlippedLookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& offset, const D3DXVECTOR3& up) {
  D3DXMATRIX flip, lookAt, out;
  D3DXMatrixScaling(&flip, 1, 1, -1);
  const D3DXVECTOR3 target = eye + offset;
  D3DXMatrixLookAtLH(&lookAt, &eye, &target, &up);
  return *D3DXMatrixMultiply(&out, &flip, &lookAt);
}

// Direct3D's face order: look direction and up vector of each face.
const D3DXVECTOR3 kFaceDirection[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
const D3DXVECTOR3 kFaceUp[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};

// The part of one face that looks into the camera's view volume.
struct FaceExtent {
  float xFrom = -1, xTo = 1, yFrom = -1, yTo = 1, depthMaximum = 1;
  bool skipped = false;
  bool LeftOut() const { return skipped || xFrom >= xTo || yFrom >= yTo || depthMaximum <= 0; }
};

// Flat casters facing the light have a box of no depth: their range is widened to a small
// fraction of their extent (and of the depth's size, for float precision) around its middle.
void WidenDepthRange(float extent, float& zNear, float& zFar) {
  const float middle = 0.5f * (zNear + zFar);
  const float half = std::fmax(0.01f * extent, 1e-5f * std::fabs(middle));
  zNear = std::fmin(zNear, middle - half);
  zFar = std::fmax(zFar, middle + half);
}

}  // namespace

HRESULT CRenderPath::Render2DShadowMap(Light* light) {
  CKVRRenderer& r = *scene->Renderer();
  IDirect3DDevice9* device = r.GetDevice();
  const CEffect_SkyBox& h = r.effect_SkyBox;
  ID3DXEffect* e = h.effect;
  HRESULT hr;
  auto failed = [&](HRESULT result, const char* message) { return ReportedFailure(r.GetLogger(), hr, result, message); };
  const D3DXVECTOR3& direction = light->direction;
  // A zero direction has no light space to look along.
  if (direction.x == 0 && direction.y == 0 && direction.z == 0) return S_FALSE;
  const D3DXVECTOR3 up = std::fabs(direction.y) > 0.99f ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
  const D3DXVECTOR3 eye(0, 0, 0);
  D3DXMatrixLookAtRH(&light_view_2D, &eye, &direction, &up);
  if (failed(e->SetMatrix(h.view_matrix, &light_view_2D), "failure to set view matrix for 2D shadow map")) return hr;

  // The casters' box in light space; the light looks down its -z axis.
  AxisAlignedBox casters = scene->shadow_bounds;
  TransformBoxByMatrix(&light_view_2D, casters);
  if (!casters.valid) return S_FALSE;
  for (int axis = 0; axis < 3; ++axis)
    if (!std::isfinite(casters.minimum[axis]) || !std::isfinite(casters.maximum[axis])) return S_FALSE;
  float left = casters.minimum[0], right = casters.maximum[0];
  float bottom = casters.minimum[1], top = casters.maximum[1];
  float zNear = -casters.maximum[2];
  float zFar = -casters.minimum[2];
  WidenDepthRange(std::fmax(right - left, top - bottom), zNear, zFar);
  if (r.clip_2D_shadow_projection) {
    // Narrowed to the camera's view volume; near stays the casters' near, so casters between
    // the light and the view volume still cast into it.
    AxisAlignedBox seen = ClipBox();
    TransformBox({&scene->inverse_projection, &scene->inverse_view, &light_view_2D}, seen);
    if (seen.valid) {
      left = std::fmax(left, seen.minimum[0]), right = std::fmin(right, seen.maximum[0]);
      bottom = std::fmax(bottom, seen.minimum[1]), top = std::fmin(top, seen.maximum[1]);
      zFar = std::fmin(zFar, -seen.minimum[2]);
    }
  }
  // An empty rectangle or depth range has no projection.
  if (!(right > left) || !(top > bottom) || !(zNear < zFar)) return S_FALSE;
  D3DXMatrixOrthoOffCenterRH(&light_projection_2D, left, right, bottom, top, zNear, zFar);
  if (failed(e->SetMatrix(h.projection_matrix, &light_projection_2D),
             "failure to set projection matrix for 2D shadow map"))
    return hr;

  const D3DVIEWPORT9 viewport = {0, 0, r._2D_sm_res[0], r._2D_sm_res[1], 0, 1};
  // The targets before the viewport: a viewport larger than the current target is refused.
  if (failed(ReleaseTextures(device), "failure to release textures") ||
      failed(device->SetRenderTarget(0, r.shadow_map_2D_color_surface), "failure to set render target for 2D shadow map") ||
      failed(device->SetDepthStencilSurface(r.shadow_map_2D_depth_surface),
             "failure to set depth stencil for 2D shadow map") ||
      failed(device->SetViewport(&viewport), "failure to set viewport for 2D shadow map") ||
      failed(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), "failure to set clear 2D shadow map"))
    return hr;

  D3DXMATRIX viewProjection;
  D3DXMatrixMultiply(&viewProjection, &light_view_2D, &light_projection_2D);
  shadow_2D_list.UpdateVisibility(&viewProjection, true);
  shadow_2D_list.ShareState();
  return shadow_2D_list.Execute();
}

HRESULT CRenderPath::RenderCubeShadowMap(Light* light) {
  CKVRRenderer& r = *scene->Renderer();
  IDirect3DDevice9* device = r.GetDevice();
  const CEffect_SkyBox& h = r.effect_SkyBox;
  ID3DXEffect* e = h.effect;
  HRESULT hr;
  auto failed = [&](HRESULT result, const char* message) { return ReportedFailure(r.GetLogger(), hr, result, message); };
  const D3DXVECTOR3 eye(light->position.x, light->position.y, -light->position.z);
  cube_shadow_matrix = FlippedLookAt(eye, kFaceDirection[4], kFaceUp[4]);

  // The far distance reaches the farthest caster in front of any face, within the light's range.
  D3DXMATRIX faceView[6];
  float zFar = 0;
  for (int f = 0; f < 6; ++f) {
    faceView[f] = FlippedLookAt(eye, kFaceDirection[f], kFaceUp[f]);
    AxisAlignedBox casters = scene->shadow_bounds;
    TransformBoxByMatrix(&faceView[f], casters);
    if (!casters.valid) return S_FALSE;
    zFar = std::fmax(zFar, casters.maximum[2]);
  }
  zFar = std::fmin(zFar, light->range);
  // A range of 0, or casters all behind the light, leave no depth to draw.
  if (!(zFar > 0)) return S_FALSE;
  const float zNear = zFar * 1e-4f;
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, float(D3DX_PI / 2), 1, zNear, zFar);

  // The part of each face that looks into the camera's view volume, and the deepest of them.
  FaceExtent extent[6];
  float depthLimit = 0;
  const float infinitelyFar = zFar / (zFar - zNear);
  for (int f = 0; f < 6; ++f) {
    AxisAlignedBox seen = ClipBox();
    TransformBox({&scene->inverse_projection, &scene->inverse_view, &faceView[f], &projection}, seen);
    if (!seen.valid) continue;
    FaceExtent& x = extent[f];
    if (seen.minimum[2] > infinitelyFar) {
      x.skipped = true;  // the whole view volume lies behind the face's viewpoint
    } else if (seen.maximum[2] < infinitelyFar) {
      x.xFrom = std::fmax(-1.0f, seen.minimum[0]), x.xTo = std::fmin(1.0f, seen.maximum[0]);
      x.yFrom = std::fmax(-1.0f, seen.minimum[1]), x.yTo = std::fmin(1.0f, seen.maximum[1]);
      x.depthMaximum = std::fmin(1.0f, seen.maximum[2]);
      depthLimit = std::fmax(depthLimit, x.depthMaximum);
    }
  }
  D3DXMATRIX renderProjection = projection;
  if (depthLimit > 0) {
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 1, 1, 1 / depthLimit);
    D3DXMatrixMultiply(&renderProjection, &projection, &scale);
  }

  const D3DVIEWPORT9 viewport = {0, 0, r.cube_sm_res, r.cube_sm_res, 0, 1};
  if (failed(e->SetFloat(h.sm_cube_zn, zNear), "failure to set cube shadow map znear") ||
      failed(e->SetFloat(h.sm_cube_zf, zFar), "failure to set cube shadow map zfar") ||
      failed(e->SetMatrix(h.projection_matrix, &renderProjection), "failure to set projection matrix for cube shadow map") ||
      failed(ReleaseTextures(device), "failure to release textures") ||
      failed(device->SetDepthStencilSurface(r.cube_shadow_map_depth), "failure to set depth stencil for cube shadow map"))
    return hr;

  bool drawn = false;
  for (int f = 0; f < 6; ++f) {
    const FaceExtent& x = extent[f];
    if (x.LeftOut()) continue;
    // The face's extent becomes the whole clip square and its depth maximum depth 1.
    D3DXMATRIX cull, move, scale;
    D3DXMatrixTranslation(&move, -(x.xFrom + x.xTo) / 2, -(x.yFrom + x.yTo) / 2, 0);
    D3DXMatrixScaling(&scale, 2 / (x.xTo - x.xFrom), 2 / (x.yTo - x.yFrom), 1 / x.depthMaximum);
    D3DXMatrixMultiply(&cull, &faceView[f], &projection);
    D3DXMatrixMultiply(&cull, &cull, &move);
    D3DXMatrixMultiply(&cull, &cull, &scale);
    shadow_cube_list.UpdateVisibility(&cull, true);
    shadow_cube_list.ShareState();
    if (failed(e->SetMatrix(h.view_matrix, &faceView[f]), "failure to set view matrix for cube shadow map") ||
        failed(device->SetRenderTarget(0, r.cube_shadow_map_faces[f]), "failure to set render target for cube shadow map") ||
        // On the face's target: a viewport larger than the back buffer is refused there.
        failed(device->SetViewport(&viewport), "failure to set viewport for cube shadow map") ||
        failed(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0),
               "failure to set clear cube shadow map"))
      return hr;
    if (FAILED(hr = shadow_cube_list.Execute())) return hr;
    drawn = true;
  }
  return drawn ? S_OK : S_FALSE;
}
