// Per frame on a draw list: the skip flags of one pass, the state sharing between neighbouring
// visible draw calls, and the execution of the visible calls inside their effect's Begin/End.
#include "CRenderPath.h"

#include "../renderer_log.h"
#include "AABB.h"
#include "instance.h"

using DrawList = CRenderPath::CDrawList;
using DrawCall = DrawList::DrawCall;

// Each entry's flag is rewritten on every call, so the skips of an earlier pass never carry over;
// an instance without culling, or a call without a matrix, is only checked for visibility and
// shadow casting.
void DrawList::UpdateVisibility(const D3DXMATRIX* viewProjection, bool shadowPass) {
  // The instances lie apart on the heap: their loads start a few entries ahead.
  constexpr size_t kAhead = 4;
  const size_t count = entries.size();
  for (size_t i = 0; i < count; ++i) {
    // The last four entries get no prefetch, since no entry lies that far ahead of them.
    if (i + kAhead < count) {
      const CInstance* ahead = entries[i + kAhead].instance;
      __builtin_prefetch(&ahead->world_matrix);
      __builtin_prefetch(&ahead->box);
    }
    Entry& entry = entries[i];
    const CInstance& instance = *entry.instance;
    bool skip = !instance.visible || (shadowPass && !instance.cast_shadow);
    if (!skip && instance.culling && viewProjection) {
      D3DXMATRIX modelToClip;
      // With D3DX row vectors, world times viewProjection maps model space straight to clip space,
      // so the box is tested in model space without being transformed.
      D3DXMatrixMultiply(&modelToClip, &instance.world_matrix, viewProjection);
      skip = IsBoxOutsideFrustum(instance.box, modelToClip);
    }
    entry.skip = skip;
  }
}

namespace {

// Entry k of the current sequence is left out when the predecessor's entry k sets the same.
void ShareSetups(const std::vector<DrawCall::Setup>& previous, std::vector<DrawCall::Setup>& current) {
  // Setups are matched by index, so a setup is left out only when both calls list it at the same
  // position. With previous {A,B} and current {A,C,D}, only current's A is skipped; C and D run.
  for (size_t k = 0; k < current.size(); ++k)
    current[k].skip = k < previous.size() && previous[k].command->Equals(current[k].command.Get());
}

void ClearSkips(std::vector<DrawCall::Setup>& setups) {
  for (DrawCall::Setup& s : setups) s.skip = false;
}

}  // namespace

// Call this after UpdateVisibility of the same pass and before Execute. Skipped entries are passed
// over, so only visible neighbours share. Each call's end flags are cleared before its successor
// sets them, so the last visible call always ends its pass and effect.
void DrawList::ShareState() {
  DrawCall* previous = nullptr;
  for (Entry& entry : entries) {
    if (entry.skip) continue;
    DrawCall& current = *entry.call;
    current.skip_end = current.skip_end_pass = false;
    if (!previous) {
      current.skip_begin = current.skip_begin_pass = false;
      ClearSkips(current.state_setups);
      ClearSkips(current.parameter_setups);
      ClearSkips(current.texture_setups);
    } else {
      const bool sameEffect = previous->effect == current.effect;
      const bool samePass = sameEffect && previous->pass == current.pass;
      // The same effect stays begun across calls; the pass stays open only when the pass index
      // matches too. A different pass of the same effect ends and begins a pass without ending the
      // effect.
      previous->skip_end = current.skip_begin = sameEffect;
      previous->skip_end_pass = current.skip_begin_pass = samePass;
      ShareSetups(previous->state_setups, current.state_setups);
      ShareSetups(previous->parameter_setups, current.parameter_setups);
      ShareSetups(previous->texture_setups, current.texture_setups);
    }
    previous = &current;
  }
}

namespace {

HRESULT RunSetups(const std::vector<DrawCall::Setup>& setups) {
  for (const DrawCall::Setup& s : setups) {
    if (s.skip) continue;
    HRESULT hr = s.command->Execute();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

// Setups run before Begin, and CommitChanges follows BeginPass so that shared parameter changes
// reach the device inside the open pass. run records what is left open, so the list can close it
// if a later step fails.
HRESULT DrawCall::Execute(RunState& run) {
  ILogger* logger = GetParent()->GetLogger();
  HRESULT hr;
  if (FAILED(hr = RunSetups(state_setups)) || FAILED(hr = RunSetups(parameter_setups)) ||
      FAILED(hr = RunSetups(texture_setups)))
    return hr;
  if (!skip_begin) {
    if (FAILED(hr = effect->SetTechnique(technique))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to set technique in effect");
      return hr;
    }
    if (FAILED(hr = effect->Begin(nullptr, begin_flags))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to begin effect");
      return hr;
    }
    run.begun = effect;
  }
  if (!skip_begin_pass) {
    if (FAILED(hr = effect->BeginPass(pass))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to begin pass");
      return hr;
    }
    run.passOpen = true;
  }
  if (FAILED(hr = effect->CommitChanges())) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to commit changes in effect");
    return hr;
  }
  if (FAILED(hr = draw_command->Execute())) return hr;
  if (!skip_end_pass) {
    // The flags are cleared before EndPass and End, so a failing end is not ended a second time by
    // the list.
    run.passOpen = false;
    if (FAILED(hr = effect->EndPass())) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to end pass");
      return hr;
    }
  }
  if (!skip_end) {
    run.begun = nullptr;
    if (FAILED(hr = effect->End())) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to end effect");
      return hr;
    }
  }
  return hr;
}

// For an empty or all-skipped list this returns S_OK.
HRESULT DrawList::Execute() {
  DrawCall::RunState run;
  HRESULT hr = S_OK;
  for (Entry& entry : entries) {
    if (entry.skip) continue;
    if (SUCCEEDED(hr = entry.call->Execute(run))) continue;
    // What a failing call left open would refuse every later Begin of its effect.
    if (run.begun) {
      if (run.passOpen) run.begun->EndPass();
      run.begun->End();
    }
    return hr;
  }
  return hr;
}
