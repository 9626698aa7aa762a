// The test hooks' view into scene objects: their fields copied out, and the mesh box routine.
#include <cstring>

#include "../renderer_test_hooks.h"
#include "scene.h"
#include "skybox.h"

namespace {

// The 16 floats are copied in D3DXMATRIX memory order, that is _11 to _44.
void Copy(const D3DXMATRIX& m, float (&out)[16]) { std::memcpy(out, &m, sizeof out); }
void Copy(const D3DXVECTOR3& v, float (&out)[3]) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
void Copy(const AxisAlignedBox& box, KvrSceneObjectValues& out) {
  std::memcpy(out.boxMin, box.minimum, sizeof out.boxMin);
  std::memcpy(out.boxMax, box.maximum, sizeof out.boxMax);
  out.boxValid = box.valid;
}
// Copies the fields that mesh instances and sky instances both have: world matrix, flags, modes,
// mesh and model box.
void CopyBase(const CInstanceBase& i, KvrSceneObjectValues& out) {
  Copy(i.world_matrix, out.world);
  out.visible = i.visible, out.culling = i.culling, out.fillMode = i.fill_mode, out.cullMode = i.cull_mode;
  out.mesh = i.mesh;
  Copy(i.box, out);
}

}  // namespace

// The object is tested against each class in turn, and the first match sets kind 1 to 8 and fills
// only that kind's fields. The rest stay zero, and an unrecognised object gives E_INVALIDARG.
HRESULT CRendererTestHooks::ReadSceneObject(IUnknown* object, KvrSceneObjectValues* out) {
  if (!object || !out) return E_INVALIDARG;
  *out = {};
  if (auto* s = dynamic_cast<CKVRRenderer::CD3D9Scene*>(object)) {
    out->kind = 1;
    Copy(s->view, out->view), Copy(s->inverse_view, out->inverseView);
    Copy(s->projection, out->projection), Copy(s->inverse_projection, out->inverseProjection);
    out->rebuild = s->rebuild_draw_lists, out->shadowBoundsValid = s->shadow_bounds.valid;
    // The counts are ordered instances, lights, 3D vector images, then 2D vector images. This is
    // not the order the lists are declared in the scene.
    out->counts[0] = uint32_t(s->instances.size()), out->counts[1] = uint32_t(s->lights.size());
    out->counts[2] = uint32_t(s->vector_images_3D.size()), out->counts[3] = uint32_t(s->vector_images_2D.size());
    out->skyBox = s->sky_box;
    out->cullTreeRoot = static_cast<IRenderer::ICullTreeNode*>(s->cull_tree_root);
  } else if (auto* i = dynamic_cast<CInstance*>(object)) {
    out->kind = 2;
    CopyBase(*i, *out);
    out->material = i->material, out->castShadow = i->cast_shadow;
  } else if (auto* k = dynamic_cast<CSimpleSkyInstance*>(object)) {
    out->kind = 3;
    CopyBase(*k, *out);
    out->texture = static_cast<IRenderer::ITexture2D*>(k->texture);
  } else if (auto* v3 = dynamic_cast<CVectorImageInstance3D*>(object)) {
    out->kind = 4;
    Copy(v3->world_matrix, out->world);
    out->visible = v3->visible, out->culling = v3->culling;
    out->image = static_cast<IRenderer::IVectorImage*>(v3->image);
  } else if (auto* v2 = dynamic_cast<CVectorImageInstance2D*>(object)) {
    out->kind = 5;
    out->visible = v2->visible, out->culling = v2->culling;
    out->image = static_cast<IRenderer::IVectorImage*>(v2->image);
    out->position2D[0] = v2->position[0], out->position2D[1] = v2->position[1], out->size2D = v2->size;
  } else if (auto* l = dynamic_cast<CKVRRenderer::CD3D9LightSource*>(object)) {
    out->kind = 6;
    out->lightType = l->type;
    Copy(l->position, out->lightPosition), Copy(l->direction, out->direction);
    out->range = l->range;
    out->attenuation[0] = l->constant_attenuation, out->attenuation[1] = l->linear_attenuation;
    out->attenuation[2] = l->quadratic_attenuation;
    Copy(l->diffuse, out->diffuse), Copy(l->specular, out->specular);
    out->enabled = l->enabled, out->castShadow = l->cast_shadow;
  } else if (auto* n = dynamic_cast<CKVRRenderer::CD3D9CullTreeNode*>(object)) {
    out->kind = 7;
    Copy(n->box, *out);
    // For a cull tree node, counts[0] holds the number of children. Only the box and that count
    // are reported.
    out->counts[0] = uint32_t(n->children.size());
  } else if (auto* b = dynamic_cast<CD3D9SimpleSkyBox*>(object)) {
    out->kind = 8;
    // For a sky box, counts[0] holds its number of sky instances.
    out->counts[0] = uint32_t(b->instances.size());
  } else {
    return E_INVALIDARG;
  }
  return S_OK;
}

// The box is copied out whatever the result, so on failure the caller sees whatever bounds
// ComputeMeshBox left in it.
HRESULT CRendererTestHooks::ComputeMeshBox(IRenderer::IMesh* mesh, float minimum[3], float maximum[3]) {
  if (!minimum || !maximum) return E_INVALIDARG;
  AxisAlignedBox box;
  HRESULT hr = ::ComputeMeshBox(mesh, renderer_, box);
  std::memcpy(minimum, box.minimum, sizeof box.minimum);
  std::memcpy(maximum, box.maximum, sizeof box.maximum);
  // A failure is passed through, an invalid box downgrades success to S_FALSE, and a valid box
  // keeps the routine's own result.
  return FAILED(hr) ? hr : box.valid ? hr : S_FALSE;
}
