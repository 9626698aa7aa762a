// The four fixed effects, created from the plugin's RCDATA resources with every device: the 2D
// and particle effects unpooled, the vector image and sky box effects in the renderer's pool.
// The sky box effect also holds the handles of every shared parameter.
#include <cstring>
#include <string>

#include "CKVRRenderer.h"
#include "renderer_log.h"

namespace {

// Shared by all four effects, so they differ only in resource id and pool.
constexpr DWORD kFixedEffectFlags = D3DXFX_NOT_CLONEABLE | D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY;

}  // namespace

// Takes ownership of messages and releases it; a null buffer does nothing.
void LogCompilationMessages(ILogger* logger, ID3DXBuffer* messages) {
  if (!messages) return;
  const char* text = static_cast<const char*>(messages->GetBufferPointer());
  const DWORD size = messages->GetBufferSize();
  // The length stops at the first zero byte within the buffer size, or at the size itself when
  // there is none, so an unterminated buffer is never read past its end.
  std::string copy(text ? text : "", text ? strnlen(text, size) : 0);
  renderer_log::Write(logger, renderer_log::Line::Info, copy, true);
  messages->Release();
}

// Compiles the effect resource with the renderer's device and module, and logs compiler messages
// on success and failure alike. On failure, effect is set to null.
static HRESULT CreateFromResource(CKVRRenderer& renderer, int resource, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  const char* failureMessage, int line) {
  ID3DXBuffer* messages = nullptr;
  HRESULT hr = D3DXCreateEffectFromResourceA(renderer.GetDevice(), renderer.GetModule(), MAKEINTRESOURCEA(resource),
                                             nullptr, nullptr, kFixedEffectFlags, pool, effect, &messages);
  LogCompilationMessages(renderer.GetLogger(), messages);
  if (FAILED(hr)) {
    // The report is given the caller's line rather than this one, so it points at the effect's
    // Create.
    renderer_log::Entry(renderer.GetLogger(), __FILE__, line, LOG_ERROR, hr, failureMessage);
    *effect = nullptr;
  }
  return hr;
}

// Fetches handles in order; the first missing one is reported and ends the creation.
struct HandleRequest {
  // Where the fetched handle is written; it is a member of the effect object.
  D3DXHANDLE* handle;
  const char* name;
  // Chooses GetTechniqueByName over GetParameterByName for this name.
  bool technique;
  const char* message;
};

// Writes each handle in order and stops at the first null one with E_FAIL. Handles before it stay
// set, later ones are not written, and the effect itself stays created.
static HRESULT FetchAll(ILogger* logger, ID3DXEffect* effect, const HandleRequest* requests, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const HandleRequest& request = requests[i];
    *request.handle = request.technique ? effect->GetTechniqueByName(request.name)
                                        : effect->GetParameterByName(nullptr, request.name);
    // A null handle is how D3DX reports an unknown name.
    if (!*request.handle) {
      KVR_REPORT(logger, LOG_ERROR, E_FAIL, "%s", request.message);
      return E_FAIL;
    }
  }
  return S_OK;
}

// Releases the current effect first, so Create can run again for each new device. The count passed
// to FetchAll must match the request array, here 3.
HRESULT CEffect_2D::Create(CKVRRenderer& renderer) {
  ReleaseEffect();
  HRESULT hr = CreateFromResource(renderer, 101, nullptr, &effect, "failure to create effect \"2D.fx\"", __LINE__);
  if (FAILED(hr)) return hr;
  const HandleRequest requests[] = {
      {&texture, "Texture_2D", false, "failure to get parameter \"Texture_2D\" from effect \"2D.fx\""},
      {&inv_mask, "inv_mask", false, "failure to get parameter \"inv_mask\" from effect \"2D.fx\""},
      {&PointSize_2D, "PointSize_2D", false, "failure to get parameter \"PointSize_2D\" from effect \"2D.fx\""},
  };
  return FetchAll(renderer.GetLogger(), effect, requests, 3);
}

// Like the 2D effect, this one is created without a pool. Sprite_FFP is a technique; the other two
// are parameters.
HRESULT CEffect_3DParticles::Create(CKVRRenderer& renderer) {
  ReleaseEffect();
  HRESULT hr =
      CreateFromResource(renderer, 103, nullptr, &effect, "failure to create effect \"particles.fx\"", __LINE__);
  if (FAILED(hr)) return hr;
  const HandleRequest requests[] = {
      {&texture, "sprite", false, "failure to get parameter \"sprite\" from effect \"particles.fx\""},
      {&inv_mask, "inv_mask", false, "failure to get parameter \"inv_mask\" from effect \"particles.fx\""},
      {&Sprite_FFP, "Sprite_FFP", true, "failure to get technique \"Sprite_FFP\" from effect \"particles.fx\""},
  };
  return FetchAll(renderer.GetLogger(), effect, requests, 3);
}

// Created in the renderer's effect pool, so its shared parameters share values with the sky box
// effect.
HRESULT CEffect_VectorImage::Create(CKVRRenderer& renderer) {
  ReleaseEffect();
  HRESULT hr = CreateFromResource(renderer, 104, renderer.GetEffectPool(), &effect,
                                  "failure to create effect \"vector img.fx\"", __LINE__);
  if (FAILED(hr)) return hr;
  const HandleRequest requests[] = {
      {&_2D_position, "_2D_position", false, "failure to get parameter \"_2D_position\" from effect \"vector_image.fx\""},
      {&_2D_size, "_2D_size", false, "failure to get parameter \"_2D_size\" from effect \"vector_image.fx\""},
      {&technique_2D, "_2D", true, "failure to get technique \"_2D\" from effect \"vector_image.fx\""},
      {&technique_3D, "_3D", true, "failure to get technique \"_3D\" from effect \"vector_image.fx\""},
  };
  return FetchAll(renderer.GetLogger(), effect, requests, 4);
}

// Unlike the other effects, a missing handle does not end the creation here. The effect stays
// created while E_FAIL is returned.
HRESULT CEffect_SkyBox::Create(CKVRRenderer& renderer) {
  ReleaseEffect();
  HRESULT hr =
      CreateFromResource(renderer, 109, renderer.GetEffectPool(), &effect, "failure to create effect SkyBox.fx", __LINE__);
  if (FAILED(hr)) return hr;
  ILogger* logger = renderer.GetLogger();
  // Every handle is fetched; each missing one is reported and the result is E_FAIL.
  HRESULT result = S_OK;
  auto fetch = [&](D3DXHANDLE& handle, const char* name) {
    // Writes the handle even when it is null, so a missing name leaves that member null.
    handle = effect->GetParameterByName(nullptr, name);
    if (!handle) {
      KVR_REPORT(logger, LOG_ERROR, E_FAIL, "failure to get parameter \"%s\" from effect \"SkyBox.fx\"", name);
      result = E_FAIL;
    }
  };
  // Reads MAX_LIGHTS elements of an array parameter. A missing array leaves every element null and
  // gives one report per element.
  auto fetchElement = [&](D3DXHANDLE* handles, const char* name) {
    D3DXHANDLE array = effect->GetParameterByName(nullptr, name);
    for (unsigned i = 0; i < MAX_LIGHTS; ++i) {
      handles[i] = array ? effect->GetParameterElement(array, i) : nullptr;
      if (!handles[i]) {
        KVR_REPORT(logger, LOG_ERROR, E_FAIL, "failure to get parameter \"%s\" from effect \"SkyBox.fx\"", name);
        result = E_FAIL;
      }
    }
  };
  fetch(world_matrix, "world_matrix");
  fetch(view_matrix, "view_matrix");
  fetch(projection_matrix, "projection_matrix");
  fetch(sm_2D_matrix, "sm_2D_matrix");
  fetch(sm_cube_matrix, "sm_cube_matrix");
  fetch(normal_transform, "normal_transform");
  fetch(sm_cube_zn, "sm_cube_zn");
  fetch(sm_cube_zf, "sm_cube_zf");
  fetch(mat_ambient, "mat_ambient");
  fetch(mat_diffuse, "mat_diffuse");
  fetch(mat_specular, "mat_specular");
  fetch(mat_shininess, "mat_shininess");
  fetch(ambient_diffuse_texture, "ambient_diffuse_texture");
  fetch(specular_texture, "specular_texture");
  fetch(normal_texture, "normal_texture");
  fetch(height_texture, "height_texture");
  fetch(sm_filter_scale, "sm_filter_scale");
  fetch(sm_poisson_disk, "sm_poisson_disk");
  fetch(sm_angles_texture, "sm_angles_texture");
  fetch(_2D_shadow_map, "_2D_shadow_map");
  fetch(cube_shadow_map, "cube_shadow_map");
  fetch(cube_face_idx_texture, "cube_face_idx_texture");
  fetchElement(light_type, "light_type");
  fetchElement(light_pos, "light_pos");
  fetchElement(light_dir, "light_dir");
  fetchElement(light_ranges, "light_ranges");
  fetchElement(light_constant_attenuation_factors, "light_constant_attenuation_factors");
  fetchElement(light_linear_attenuation_factors, "light_linear_attenuation_factors");
  fetchElement(light_quadratic_attenuation_factors, "light_quadratic_attenuation_factors");
  fetchElement(light_diffuse, "light_diffuse");
  fetchElement(light_specular, "light_specular");
  fetchElement(cast_shadow, "cast_shadow");
  fetch(height_delta_scale, "height_delta_scale");
  fetch(height_scale, "height_scale");
  fetch(rt_res, "rt_res");
  fetch(height_texture_res, "height_texture_res");
  fetch(sm_angles_texture_res, "sm_angles_texture_res");
  fetch(_2D_sm_res, "_2D_sm_res");
  fetch(cube_sm_res, "cube_sm_res");
  fetch(tex_filter, "tex_filter");
  // S_OK only when every handle above was found.
  return result;
}
