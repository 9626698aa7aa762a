// The light passes: one light per pass in light slot 0 of the shared parameters, the first light
// with the ambient term through the first-light list, every further light added through the
// additional-light list. Shadow-casting lights whose shadow kind is switched on come first, each
// after its shadow map. Lighting is computed in view space. A further point light whose range
// touches no instance drawn has no pass, and the others are drawn inside the screen rectangle
// of their range: beyond its range a light adds nothing.
#include "CRenderPath.h"

#include <cmath>

#include "../renderer_log.h"
#include "light_reach.h"
#include "light_source.h"
#include "scene.h"

namespace {

using Light = CKVRRenderer::CD3D9LightSource;
using FrameLights = std::vector<smart_pointers::ListItem<Light>>;

// Every type but the directional one is lit as a point light.
bool IsPointLike(const Light& light) { return light.type != LIGHT_TYPE_DIRECTIONAL; }

// The next enabled shadow caster of the kind at or after the cursor (which ends past it).
Light* NextShadowCaster(const FrameLights& lights, size_t& cursor, bool directional) {
  while (cursor < lights.size()) {
    Light* light = lights[cursor++].Get();
    if (light->enabled && light->cast_shadow && IsPointLike(*light) != directional) return light;
  }
  return nullptr;
}

}  // namespace

HRESULT CRenderPath::SetLight(UINT slot, LightType type, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                              float range, const float attenuation[3], const D3DXVECTOR3& diffuse,
                              const D3DXVECTOR3& specular, bool castShadow) {
  CKVRRenderer& r = *scene->Renderer();
  const CEffect_SkyBox& h = r.effect_SkyBox;
  ID3DXEffect* e = h.effect;
  HRESULT hr;
  auto failed = [&](HRESULT result, const char* message) { return ReportedFailure(r.GetLogger(), hr, result, message); };
  // Position and direction both, whatever the type: no value of an earlier light or scene stays.
  D3DXVECTOR3 viewPosition, viewDirection;
  D3DXVec3TransformCoord(&viewPosition, &position, &scene->view);
  D3DXVec3TransformNormal(&viewDirection, &direction, &scene->view);
  if (failed(e->SetInt(h.light_type[slot], INT(type)), "failure to set light type") ||
      failed(e->SetFloatArray(h.light_pos[slot], &viewPosition.x, 3), "failure to set light position") ||
      failed(e->SetFloatArray(h.light_dir[slot], &viewDirection.x, 3), "failure to set light direction"))
    return hr;
  if (failed(e->SetFloat(h.light_ranges[slot], range), "failure to set light range") ||
      failed(e->SetFloat(h.light_constant_attenuation_factors[slot], attenuation[0]),
             "failure to set light constant attenuation factor") ||
      failed(e->SetFloat(h.light_linear_attenuation_factors[slot], attenuation[1]),
             "failure to set light linear attenuation factor") ||
      failed(e->SetFloat(h.light_quadratic_attenuation_factors[slot], attenuation[2]),
             "failure to set light quadratic attenuation factor") ||
      failed(e->SetFloatArray(h.light_diffuse[slot], &diffuse.x, 3), "failure to set light diffuse") ||
      failed(e->SetFloatArray(h.light_specular[slot], &specular.x, 3), "failure to set light specular") ||
      failed(e->SetBool(h.cast_shadow[slot], castShadow), "failure to set shadow casting"))
    return hr;
  return S_OK;
}

HRESULT CRenderPath::SetLightParameters(UINT slot, Light* light, bool castShadow) {
  const float attenuation[3] = {light->constant_attenuation, light->linear_attenuation, light->quadratic_attenuation};
  return SetLight(slot, light->type, light->position, light->direction, light->range, attenuation, light->diffuse,
                  light->specular, castShadow);
}

bool ReportedFailure(ILogger* logger, HRESULT& hr, HRESULT result, const char* message) {
  hr = result;
  if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "%s", message);
  return FAILED(hr);
}

HRESULT CRenderPath::RestoreAfterShadowMap(const D3DVIEWPORT9& viewport) {
  CKVRRenderer& r = *scene->Renderer();
  IDirect3DDevice9* device = r.GetDevice();
  const CEffect_SkyBox& h = r.effect_SkyBox;
  ID3DXEffect* e = h.effect;
  HRESULT first = S_OK, hr;
  auto restore = [&](HRESULT result, const char* message) {
    if (ReportedFailure(r.GetLogger(), hr, result, message) && SUCCEEDED(first)) first = hr;
  };
  // The targets first: a viewport is checked against the target it is set on.
  restore(device->SetRenderTarget(0, *r.active_color_surface), "failure to set render target");
  restore(device->SetDepthStencilSurface(*r.active_depth_surface), "failure to set depth stencil");
  restore(device->SetViewport(&viewport), "failure to restore viewport");
  restore(e->SetMatrix(h.view_matrix, &scene->view), "failure to set view matrix");
  restore(e->SetMatrix(h.projection_matrix, &scene->projection), "failure to set projection matrix");
  return first;
}

// The shadow maps, their sizes and the filter scale for the lit lists.
HRESULT CRenderPath::BindShadowMaps() {
  CKVRRenderer& r = *scene->Renderer();
  const CEffect_SkyBox& h = r.effect_SkyBox;
  ID3DXEffect* e = h.effect;
  const INT size2D[2] = {r._2D_sm_res[0], r._2D_sm_res[1]};
  HRESULT hr;
  auto failed = [&](HRESULT result, const char* message) { return ReportedFailure(r.GetLogger(), hr, result, message); };
  if (failed(e->SetTexture(h._2D_shadow_map, r.shadow_map_2D_depth), "failure to set 2D shadow map") ||
      failed(e->SetIntArray(h._2D_sm_res, size2D, 2), "failure to set 2D shadow map resolution") ||
      failed(e->SetFloat(h.sm_filter_scale, r.sm_filter_scale), "failure to set 2D shadow map filter scale") ||
      failed(e->SetTexture(h.cube_shadow_map, r.cube_shadow_map), "failure to set cube shadow map") ||
      failed(e->SetInt(h.cube_sm_res, INT(r.cube_sm_res)), "failure to set cube shadow map resolution"))
    return hr;
  return S_OK;
}

void CRenderPath::GatherAdditionalLightBoxes() {
  additional_light_boxes.clear();
  for (const CDrawList::Entry& entry : additional_light_list.entries) {
    if (entry.skip) continue;
    AxisAlignedBox box = entry.instance->box;
    TransformBoxByMatrix(&entry.instance->world_matrix, box);
    additional_light_boxes.push_back(box);
  }
}

bool CRenderPath::ReachesNothing(const Light& light) const {
  return IsPointLike(light) && !SphereTouchesAny(light.position, light.range, additional_light_boxes);
}

HRESULT CRenderPath::ExecuteAdditionalLight(const Light& light) {
  IDirect3DDevice9* device = scene->Renderer()->GetDevice();
  RECT rect;
  bool scissor = IsPointLike(light) && frame_viewport.Width > 0 &&
                 SphereScreenRect(light.position, light.range, view_projection, frame_viewport, rect);
  if (scissor && (rect.left >= rect.right || rect.top >= rect.bottom)) return S_OK;
  // Without the scissor the pass covers more pixels, all of which it leaves unchanged.
  scissor = scissor && SUCCEEDED(device->SetScissorRect(&rect)) &&
            SUCCEEDED(device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE));
  const HRESULT hr = additional_light_list.Execute();
  if (scissor) device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  return hr;
}

HRESULT CRenderPath::RenderLightPasses(HRESULT& litResult) {
  CKVRRenderer& r = *scene->Renderer();
  // The lights are held for the frame: a client may release a light and its membership from
  // inside it (a logger called on a failure), and the cursors must not reach a freed element.
  const FrameLights lights(scene->lights.cbegin(), scene->lights.cend());
  const size_t end = lights.size();
  size_t directionalCursor = r.enable_2D_shadow_maps ? 0 : end;
  size_t pointCursor = r.enable_cube_shadow_maps ? 0 : end;
  size_t plainCursor = 0;
  bool firstIteration = true;
  HRESULT result = S_OK;
  auto noteLit = [&](HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(litResult)) litResult = hr;
  };
  // After the first light, a point light whose range reaches no instance drawn has no pass.
  auto passedOver = [&](const Light& light) { return !firstIteration && ReachesNothing(light); };
  Light* current = nullptr;
  for (;;) {
    int lightsThisIteration = 0;
    // Shadow-casting lights of a switched-on kind, directional ones first, each after its map.
    if (r.enable_2D_shadow_maps || r.enable_cube_shadow_maps) {
      bool directional = true;
      Light* light = nullptr;
      do {
        light = NextShadowCaster(lights, directionalCursor, true);
        directional = light != nullptr;
        if (!directional) light = NextShadowCaster(lights, pointCursor, false);
      } while (light && passedOver(*light));
      if (light) {
        SetLightParameters(0, light, true);
        lightsThisIteration = 1;
        current = light;
        D3DVIEWPORT9 viewport;
        if (FAILED(result = r.GetDevice()->GetViewport(&viewport))) {
          KVR_REPORT(r.GetLogger(), LOG_ERROR, result, "failure to get viewport");
          return result;
        }
        const HRESULT pass = directional ? Render2DShadowMap(light) : RenderCubeShadowMap(light);
        // The shadow pass's targets, viewport and matrices never outlive it, failed or not.
        const HRESULT restored = RestoreAfterShadowMap(viewport);
        if (FAILED(pass)) return pass;
        if (FAILED(result = restored) || FAILED(result = BindShadowMaps())) return result;
        // Nothing drawn: the map holds another light's or scene's depths, so it is not read.
        if (pass == S_FALSE) {
          const CEffect_SkyBox& h = r.effect_SkyBox;
          if (FAILED(result = h.effect->SetBool(h.cast_shadow[0], false)))
            KVR_REPORT(r.GetLogger(), LOG_ERROR, result, "failure to set shadow casting");
          result = S_OK;
        }
      }
    }
    // Every other enabled light, in list order, shadow casters of a switched-off kind included.
    while (lightsThisIteration < 1 && plainCursor < end) {
      Light* light = lights[plainCursor++].Get();
      const bool shadowKindOn = IsPointLike(*light) ? r.enable_cube_shadow_maps : r.enable_2D_shadow_maps;
      if (!light->enabled || (light->cast_shadow && shadowKindOn) || passedOver(*light)) continue;
      SetLightParameters(0, light, false);
      lightsThisIteration = 1;
      current = light;
    }
    const bool more = directionalCursor < end || pointCursor < end || plainCursor < end;
    if (firstIteration) {
      // A scene without an enabled light shows its ambient term, not the last light set.
      if (!lightsThisIteration) {
        const D3DXVECTOR3 zero(0, 0, 0), down(0, 0, -1);
        const float attenuation[3] = {0, 0, 0};
        SetLight(0, LIGHT_TYPE_DIRECTIONAL, zero, down, HUGE_VALF, attenuation, zero, zero, false);
      }
      D3DXMatrixMultiply(&view_projection, &scene->view, &scene->projection);
      first_light_list.UpdateVisibility(&view_projection, false);
      first_light_list.ShareState();
      if (more) {
        additional_light_list.UpdateVisibility(&view_projection, false);
        GatherAdditionalLightBoxes();
        // Without the viewport the passes go unscissored.
        if (FAILED(r.GetDevice()->GetViewport(&frame_viewport))) frame_viewport.Width = 0;
      }
      additional_light_list.ShareState();
      noteLit(first_light_list.Execute());
      firstIteration = false;
    } else if (lightsThisIteration == 1) {
      noteLit(ExecuteAdditionalLight(*current));
    }
    if (!more) return result;
  }
}
