// Building the draw lists: per mesh instance with a standard material, the mesh kind, the 3D
// effect variant of its description, and the draw calls with their setup commands in a fixed
// order (state sharing compares commands by position).
#include "CRenderPath.h"

#include "../material.h"
#include "../mesh.h"
#include "../renderer_log.h"
#include "../texture.h"
#include "scene.h"

enum class MeshClass { Pure, Textured, TexNormal, TexTBN };

// The facts about an instance used to build its calls: the declaration and stride for the stream
// setup, the log text for an effect failure, and the mesh as its base class.
struct CRenderPath::MeshKind {
  MeshClass mesh_class;
  const char* failure;
  IDirect3DVertexDeclaration9* declaration;
  UINT stride;
  CKVRRenderer::CD3D9MeshBase* mesh;
};

namespace {

using DrawCall = CRenderPath::CDrawList::DrawCall;
using Material = CKVRRenderer::CD3D9StandardMaterial;

// The one IUnknown of a renderer object.
IUnknown* Unknown(CRefCount* object) { return static_cast<IUnknown*>(object); }

// The texture a slot binds: only a material texture that wraps a texture counts.
CKVRRenderer::CD3D9Texture2D* SlotTexture(IUnknown* slot) {
  // A slot that holds another kind of object, or null, binds no texture.
  auto* materialTexture = dynamic_cast<CKVRRenderer::CD3D9MaterialTexture*>(slot);
  return materialTexture ? materialTexture->texture : nullptr;
}

// Matches the mesh's class to its declaration and stride (12, 20, 32 or 56 bytes, as MeshStride in
// AABB.cpp does). It returns false for any other object, and the caller then skips the instance.
bool FindMeshKind(CKVRRenderer& r, IRenderer::IMesh* mesh, CRenderPath::MeshKind& kind) {
  using R = CKVRRenderer;
  if (auto* m = dynamic_cast<R::CD3D9MeshPure*>(mesh))
    kind = {MeshClass::Pure, "failure to create effect for instance with pure mesh", r.decl_mesh_pure, 12, m};
  else if (auto* m = dynamic_cast<R::CD3D9MeshTextured_1VB*>(mesh))
    kind = {MeshClass::Textured, "failure to create effect for instance with textured mesh", r.decl_mesh_textured, 20, m};
  else if (auto* m = dynamic_cast<R::CD3D9MeshTexNormal*>(mesh))
    kind = {MeshClass::TexNormal, "failure to create effect for instance with texnormal mesh", r.decl_mesh_tex_normal, 32, m};
  else if (auto* m = dynamic_cast<R::CD3D9MeshTexTBN*>(mesh))
    kind = {MeshClass::TexTBN, "failure to create effect for instance with textbn mesh", r.decl_mesh_tex_tbn, 56, m};
  else
    return false;
  return true;
}

// The variant description of a mesh kind and material.
CEffect3DDesc Describe(const CKVRRenderer& r, MeshClass mesh, const Material& m) {
  CEffect3DDesc d;
  // Each flag records whether the slot holds a usable texture.
  const bool ad = SlotTexture(m.ambient_diffuse_texture), spec = SlotTexture(m.specular_texture),
             normal = SlotTexture(m.normal_texture), height = SlotTexture(m.height_texture);
  // Pure and textured meshes return with all other fields at their defaults, so a pure mesh with
  // four textures still gets the plain description.
  if (mesh == MeshClass::Textured) d.ambient_diffuse_texture_type = ad;
  if (mesh == MeshClass::Pure || mesh == MeshClass::Textured) return d;
  d.lighting_model = m.lighting_model;
  d.ambient_diffuse_texture_type = ad;
  d.specular_texture_type = spec;
  d.active_light_count = 1;
  // The sample counts are set only when the material receives shadows and some shadow map is on;
  // otherwise they keep their defaults.
  if (m.receive_shadows && (r.enable_2D_shadow_maps || r.enable_cube_shadow_maps)) {
    d.sm_estimate_sample_count = r.sm_estimate_sample_count;
    d.sm_overall_sample_count = r.sm_overall_sample_count;
  }
  if (mesh == MeshClass::TexTBN) {
    d.normal_technique = m.normal_technique;
    // A normal technique without its texture falls back to 0: technique 1 needs the normal map and
    // technique 2 the height map. For example, technique 2 with only a normal texture gives 0.
    if ((m.normal_technique == 1 && !normal) || (m.normal_technique == 2 && !height)) d.normal_technique = 0;
    d.parallax_technique = height ? m.parallax_technique : 0;
    d.normal_tex_type = normal;
    d.height_texture_type = height;
  }
  return d;
}

}  // namespace

// Each call holds a reference on its effect, instance and material for as long as it lives.
DrawCall::DrawCall(CKVRRenderer* renderer, ID3DXEffect* variantEffect, D3DXHANDLE variantTechnique, UINT passIndex,
                   CountedPtr<DrawSetup_Base> drawCommand, CInstance* drawnInstance, Material* drawnMaterial)
    : CParentPtr(renderer), effect(variantEffect), technique(variantTechnique), pass(passIndex),
      draw_command(std::move(drawCommand)), instance(drawnInstance), material(drawnMaterial) {
  effect->AddRef();
  Unknown(instance)->AddRef();
  Unknown(material)->AddRef();
}

DrawCall::~DrawCall() {
  effect->Release();
  // The setups are cleared before the material and instance are released, because render-state
  // setups were given addresses of their fields.
  state_setups.clear();
  parameter_setups.clear();
  texture_setups.clear();
  draw_command.Reset();
  Unknown(material)->Release();
  Unknown(instance)->Release();
}

DrawCall& CRenderPath::NewDrawCall(CDrawList& list, ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
                                   CInstance* instance, Material* material, const MeshKind& kind) {
  CKVRRenderer* renderer = scene->Renderer();
  CountedPtr<DrawSetup_Base> draw(new DrawSetup_DrawPrimitive(renderer, kind.mesh->triangle_count));
  // The call lives on the heap behind its counted pointer, so the returned reference stays valid
  // when later push_backs move the vector.
  list.entries.push_back({CountedPtr<DrawCall>(
                              new DrawCall(renderer, effect, technique, pass, std::move(draw), instance, material)),
                          false, instance});
  DrawCall& call = *list.entries.back().call;
  // Every call gets the same seven state setups in the same order, so position n stands for the
  // same state in every call.
  call.state_setups.reserve(7);
  call.Add(call.state_setups, new DrawSetup_SetVertexDeclaration(renderer, kind.declaration));
  call.Add(call.state_setups, new DrawSetup_SetStreamSource(renderer, kind.mesh->vertex_buffer, kind.stride));
  // These setups are given the addresses of the material's and instance's fields, not copies of
  // their values.
  call.Add(call.state_setups, new DrawSetup_SetRenderState(renderer, D3DRS_ALPHATESTENABLE, &material->alpha_test));
  call.Add(call.state_setups, new DrawSetup_SetRenderState(renderer, D3DRS_ALPHAREF, &material->alpha_ref));
  call.Add(call.state_setups, new DrawSetup_SetRenderState(renderer, D3DRS_ALPHAFUNC, &material->alpha_func));
  call.Add(call.state_setups, new DrawSetup_SetRenderState(renderer, D3DRS_FILLMODE, &instance->fill_mode));
  call.Add(call.state_setups, new DrawSetup_SetRenderState(renderer, D3DRS_CULLMODE, &instance->cull_mode));
  return call;
}

void CRenderPath::AddShadowDrawCall(CDrawList& list, CInstance* instance, Material* material, ID3DXEffect* effect,
                                    D3DXHANDLE technique, UINT pass, const MeshKind& kind) {
  CKVRRenderer* renderer = scene->Renderer();
  const CEffect_SkyBox& sky = renderer->effect_SkyBox;
  DrawCall& call = NewDrawCall(list, effect, technique, pass, instance, material, kind);
  call.Add(call.parameter_setups, new DrawSetup_SetMatrix(renderer, sky.effect, sky.world_matrix, &instance->world_matrix));
  // The ambient-diffuse texture is bound only when the slot holds a texture and the material
  // alpha-tests; otherwise a shadow call has no texture setup.
  if (CKVRRenderer::CD3D9Texture2D* texture = SlotTexture(material->ambient_diffuse_texture); texture && material->alpha_test)
    call.Add(call.texture_setups, new DrawSetup_SetTexture(renderer, sky.effect, sky.ambient_diffuse_texture, texture));
}

void CRenderPath::AddLitDrawCall(CDrawList& list, ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
                                 CInstance* instance, Material* m, const MeshKind& kind) {
  CKVRRenderer* renderer = scene->Renderer();
  const CEffect_SkyBox& h = renderer->effect_SkyBox;  // the shared parameters' handles
  DrawCall& call = NewDrawCall(list, effect, technique, pass, instance, m, kind);
  auto& params = call.parameter_setups;
  auto& textures = call.texture_setups;
  // tex_filter is passed as a signed int by reinterpreting its address.
  const auto* filter = reinterpret_cast<const int32_t*>(&m->tex_filter);
  // Adds a setup only for a slot that holds a texture, so texture_setups can hold fewer entries
  // than there are slots.
  auto texture = [&](D3DXHANDLE parameter, IUnknown* slot) {
    if (CKVRRenderer::CD3D9Texture2D* t = SlotTexture(slot))
      call.Add(textures, new DrawSetup_SetTexture(renderer, effect, parameter, t));
  };
  switch (kind.mesh_class) {
    case MeshClass::Pure:
    case MeshClass::Textured:
      // Pure and textured meshes get only the world matrix and ambient colour; textured ones also
      // get the filter and the ambient-diffuse texture. Neither gets shadow or lighting
      // parameters.
      params.reserve(3);
      call.Add(params, new DrawSetup_SetMatrix(renderer, effect, h.world_matrix, &instance->world_matrix));
      call.Add(params, new DrawSetup_SetVector(renderer, effect, h.mat_ambient, m->ambient));
      if (kind.mesh_class == MeshClass::Textured) {
        call.Add(params, new DrawSetup_SetInt(renderer, effect, h.tex_filter, filter));
        texture(h.ambient_diffuse_texture, m->ambient_diffuse_texture);
      }
      return;
    case MeshClass::TexNormal:
    case MeshClass::TexTBN:
      break;
  }
  const bool tbn = kind.mesh_class == MeshClass::TexTBN;
  // Nine parameter setups for both kinds, and up to three more with a tangent frame: the two
  // height floats and the height resolution. The same applies to textures, with 2 slots or 4.
  params.reserve(tbn ? 12 : 9);
  textures.reserve(tbn ? 4 : 2);
  call.Add(params, new DrawSetup_SetMatrix(renderer, effect, h.world_matrix, &instance->world_matrix));
  // The 2D shadow matrix is built from the instance's world matrix and this path's light view and
  // projection; the cube matrix is one member that every call shares.
  call.Add(params, new DrawSetup_Set2DShadowMapMatrix(renderer, effect, h.sm_2D_matrix, &instance->world_matrix,
                                                      &light_view_2D, &light_projection_2D));
  call.Add(params, new DrawSetup_SetMatrix(renderer, effect, h.sm_cube_matrix, &cube_shadow_matrix));
  call.Add(params, new DrawSetup_SetVector(renderer, effect, h.mat_ambient, m->ambient));
  call.Add(params, new DrawSetup_SetInt(renderer, effect, h.tex_filter, filter));
  call.Add(params, new DrawSetup_SetFloatArray(renderer, effect, h.mat_diffuse, m->diffuse));
  call.Add(params, new DrawSetup_SetFloatArray(renderer, effect, h.mat_specular, m->specular));
  call.Add(params, new DrawSetup_SetFloat(renderer, effect, h.mat_shininess, &m->shininess));
  call.Add(params, new DrawSetup_SetNormalTransform(renderer, effect, h.normal_transform, &instance->world_matrix,
                                                    &scene->view));
  texture(h.ambient_diffuse_texture, m->ambient_diffuse_texture);
  texture(h.specular_texture, m->specular_texture);
  if (!tbn) return;
  call.Add(params, new DrawSetup_SetFloat(renderer, effect, h.height_delta_scale, &m->height_delta_scale));
  call.Add(params, new DrawSetup_SetFloat(renderer, effect, h.height_scale, &m->height_scale));
  // The height resolution is a parameter setup, not a texture setup, and is added only when a
  // height texture exists.
  if (CKVRRenderer::CD3D9Texture2D* height = SlotTexture(m->height_texture))
    call.Add(params, new DrawSetup_SetTextureResolution(renderer, effect, h.height_texture_res, height));
  texture(h.normal_texture, m->normal_texture);
  texture(h.height_texture, m->height_texture);
}


// Rebuilds all four lists from scratch. The generation and build count change even without shader
// model 3.0, and in that case the lists stay empty.
HRESULT CRenderPath::BuildDrawLists(CKVRRenderer::CD3D9Scene* owner) {
  scene = owner;
  CKVRRenderer& r = *scene->Renderer();
  CDrawList* lists[] = {&shadow_2D_list, &shadow_cube_list, &first_light_list, &additional_light_list};
  for (CDrawList* list : lists) {
    list->entries.clear();
    // One slot per instance is enough for every list, because each instance adds at most one call
    // to each list.
    list->entries.reserve(scene->instances.size());
  }
  built_generation = r.device_generation;
  ++build_count;
  // Without shader model 3.0 there is no variant to draw with.
  if (r.NoShaderModel3()) return S_OK;
  for (const auto& item : scene->instances) {
    CInstance* instance = item.Get();
    auto* material = dynamic_cast<Material*>(instance->material);
    MeshKind kind;
    // Instances without a standard material, or with a mesh of another kind, are skipped without a
    // log entry.
    if (!material || !FindMeshKind(r, instance->mesh, kind)) continue;
    HRESULT hr;
    std::shared_ptr<CEffect_3D> variant = r.GetEffect3D(Describe(r, kind.mesh_class, *material), hr);
    // A failed variant, or a null one with success (logged as E_FAIL), is reported with the mesh
    // kind's text through "%s", and the instance is skipped.
    if (FAILED(hr) || !variant) {
      KVR_REPORT(r.GetLogger(), LOG_ERROR, FAILED(hr) ? hr : E_FAIL, "%s", kind.failure);
      continue;
    }
    ID3DXEffect* effect = variant->effect;
    const D3DXHANDLE technique = variant->SM_3_0;
    // Passes 0 and 1 fill the 2D and cube shadow lists, pass 2 the first-light list, and pass 3
    // the additional-light list.
    const UINT litPass = 2;
    if (r.enable_2D_shadow_maps) AddShadowDrawCall(shadow_2D_list, instance, material, effect, technique, 0, kind);
    if (r.enable_cube_shadow_maps) AddShadowDrawCall(shadow_cube_list, instance, material, effect, technique, 1, kind);
    AddLitDrawCall(first_light_list, effect, technique, litPass, instance, material, kind);
    const bool normals = kind.mesh_class == MeshClass::TexNormal || kind.mesh_class == MeshClass::TexTBN;
    // Only meshes with normals and a lighting model of 1 or more get an additional-light call; a
    // textured mesh, or model 0, is drawn once, by the first light.
    if (normals && material->lighting_model >= 1)
      AddLitDrawCall(additional_light_list, effect, technique, litPass + 1, instance, material, kind);
  }
  return S_OK;
}
