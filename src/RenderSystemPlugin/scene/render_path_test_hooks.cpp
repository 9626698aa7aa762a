// The test hooks' view into a scene's draw lists: entries, skip flags, draw calls and commands.
#include <cstring>

#include "../renderer_test_hooks.h"
#include "../material.h"
#include "scene.h"

namespace {

// The name of the parameter an effect command sets, read through its effect.
void ParameterName(const DrawSetup_Base& command, char (&out)[40]) {
  // The name starts empty, so a command below the effect kinds, a failed description lookup or a
  // missing name all leave an empty string.
  out[0] = 0;
  // Every kind from Int upward is handled as an effect command, so the cast on the next line
  // depends on that ordering of the Kind values.
  if (command.GetKind() < DrawSetup_Base::Kind::Int) return;
  const auto& effectCommand = static_cast<const DrawSetup_EffectBase&>(command);
  D3DXPARAMETER_DESC desc = {};
  if (FAILED(effectCommand.GetEffect()->GetParameterDesc(effectCommand.GetParameter(), &desc)) || !desc.Name) return;
  // At most 39 characters are copied. A shorter name is padded with zeros up to that length.
  std::strncpy(out, desc.Name, sizeof out - 1);
}

}  // namespace

namespace {

// Maps list numbers 0 to 3 to the 2D shadow, cube shadow, first light and additional light draw
// lists. Any other number gives null.
CRenderPath::CDrawList* List(CRenderPath& path, uint32_t list) {
  CRenderPath::CDrawList* lists[] = {&path.shadow_2D_list, &path.shadow_cube_list, &path.first_light_list,
                                     &path.additional_light_list};
  return list < 4 ? lists[list] : nullptr;
}

}  // namespace

// Runs one stage of a draw list's cycle: 0 updates visibility against the scene's view times
// projection, 1 shares state, 2 executes and 3 rebuilds all draw lists.
HRESULT CRendererTestHooks::RunDrawListStep(IRenderer::IScene* given, uint32_t list, uint32_t step) {
  auto* scene = dynamic_cast<CKVRRenderer::CD3D9Scene*>(given);
  CRenderPath::CDrawList* drawList = scene ? List(scene->render_path, list) : nullptr;
  // A call is rejected when the object is not a scene, the list number is out of range, the render
  // path has no scene yet, or the step is above 3.
  if (!drawList || !scene->render_path.scene || step > 3) return E_INVALIDARG;
  switch (step) {
    case 0: {
      D3DXMATRIX viewProjection;
      D3DXMatrixMultiply(&viewProjection, &scene->view, &scene->projection);
      drawList->UpdateVisibility(&viewProjection, false);
      return S_OK;
    }
    case 1:
      drawList->ShareState();
      return S_OK;
    case 2:
      return drawList->Execute();
    default:
      return scene->render_path.BuildDrawLists(scene);
  }
}

HRESULT CRendererTestHooks::ReadDrawCall(IRenderer::IScene* given, uint32_t list, uint32_t index,
                                         KvrDrawCallValues* out) {
  auto* scene = dynamic_cast<CKVRRenderer::CD3D9Scene*>(given);
  // The list number is checked here, so List below never returns null for it.
  if (!scene || !out || list > 3) return E_INVALIDARG;
  // The output is zeroed first, so every field left unfilled for a missing entry or a short setup
  // sequence reads as zero.
  std::memset(out, 0, sizeof *out);
  CRenderPath& path = scene->render_path;
  const auto& entries = List(path, list)->entries;
  out->entryCount = uint32_t(entries.size());
  out->buildCount = path.build_count;
  // The entry and build counts are filled before this check, so an index past the end still
  // reports them and returns S_FALSE.
  if (index >= entries.size()) return S_FALSE;
  const auto& entry = entries[index];
  const auto& call = *entry.call;
  out->skip = entry.skip;
  out->instance = static_cast<IRenderer::IInstance*>(call.instance);
  out->material = static_cast<IRenderer::IStandardMaterial*>(call.material);
  out->effect = call.effect;
  out->pass = call.pass, out->beginFlags = call.begin_flags;
  // The draw call's draw command is read as a DrawPrimitive command to get its primitive count.
  out->primitiveCount = static_cast<const DrawSetup_DrawPrimitive&>(*call.draw_command).GetPrimitiveCount();
  out->skipBegin = call.skip_begin, out->skipEnd = call.skip_end;
  out->skipBeginPass = call.skip_begin_pass, out->skipEndPass = call.skip_end_pass;
  // The setup arrays are indexed 0 for state setups, 1 for parameter setups and 2 for texture
  // setups.
  const std::vector<CRenderPath::CDrawList::DrawCall::Setup>* sequences[] = {&call.state_setups, &call.parameter_setups,
                                                                            &call.texture_setups};
  for (int s = 0; s < 3; ++s) {
    out->setupCount[s] = uint32_t(sequences[s]->size());
    // At most 16 setups are recorded per sequence, while setupCount keeps the full size. For
    // example, 20 parameter setups report a count of 20 with 16 entries filled.
    for (size_t k = 0; k < sequences[s]->size() && k < 16; ++k) {
      const auto& setup = (*sequences[s])[k];
      out->setupKind[s][k] = uint8_t(setup.command->GetKind());
      out->setupSkip[s][k] = setup.skip;
      ParameterName(*setup.command, out->parameter[s][k]);
    }
  }
  return S_OK;
}

// Each of the three matrices is copied out as 16 floats in D3DX memory order.
HRESULT CRendererTestHooks::ReadShadowMatrices(IRenderer::IScene* given, float lightView2D[16],
                                               float lightProjection2D[16], float cubeShadowMatrix[16]) {
  auto* scene = dynamic_cast<CKVRRenderer::CD3D9Scene*>(given);
  if (!scene || !lightView2D || !lightProjection2D || !cubeShadowMatrix) return E_INVALIDARG;
  const CRenderPath& path = scene->render_path;
  std::memcpy(lightView2D, &path.light_view_2D, sizeof path.light_view_2D);
  std::memcpy(lightProjection2D, &path.light_projection_2D, sizeof path.light_projection_2D);
  std::memcpy(cubeShadowMatrix, &path.cube_shadow_matrix, sizeof path.cube_shadow_matrix);
  return S_OK;
}
