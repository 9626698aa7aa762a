// The render path of a scene: four draw lists of prepared draw calls built from the scene's mesh
// instances and their materials (two shadow lists, the first-light list and the additional-light
// list), the per-pass visibility, the state sharing between neighbouring draw calls, their
// execution, and the light passes that draw the lit lists one light per pass. Building is the
// expensive step and runs only when the scene's membership changed or the device was created
// again; per frame the lists are only walked. Every draw call holds its instance and material,
// whose fields its setup commands read.
#pragma once

#include <cstdint>
#include <vector>

#include <d3dx9.h>

#include "../CKVRRenderer.h"
#include "AABB.h"
#include "CountedPtr.h"
#include "DrawSetup.h"

class CInstance;

// Keeps the result of one step of a sequence; a failure is reported and stops the sequence.
bool ReportedFailure(ILogger* logger, HRESULT& hr, HRESULT result, const char* message);

class CRenderPath {
 public:
  class CDrawList {
   public:
    class DrawCall : public smart_pointers::CParentPtr<CKVRRenderer> {
     public:
      struct Setup {
        CountedPtr<DrawSetup_Base> command;
        bool skip = false;
      };
      // Whether the list's run of draw calls has its effect begun and a pass open.
      struct RunState {
        ID3DXEffect* begun = nullptr;
        bool passOpen = false;
      };

      DrawCall(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
               CountedPtr<DrawSetup_Base> drawCommand, CInstance* instance,
               CKVRRenderer::CD3D9StandardMaterial* material);
      ~DrawCall() override;
      DrawCall(const DrawCall&) = delete;
      DrawCall& operator=(const DrawCall&) = delete;

      HRESULT Execute(RunState& run);
      void Add(std::vector<Setup>& setups, DrawSetup_Base* command) { setups.push_back({CountedPtr<DrawSetup_Base>(command)}); }

      ID3DXEffect* effect;  // counted
      DWORD begin_flags = D3DXFX_DONOTSAVESTATE;
      D3DXHANDLE technique;
      UINT pass;
      CountedPtr<DrawSetup_Base> draw_command;
      std::vector<Setup> state_setups, parameter_setups, texture_setups;
      CInstance* instance;  // counted
      CKVRRenderer::CD3D9StandardMaterial* material;  // counted
      bool skip_begin = false, skip_end = false, skip_begin_pass = false, skip_end_pass = false;
    };
    struct Entry {
      CountedPtr<DrawCall> call;
      bool skip = false;
      CInstance* instance;  // the call's, read by the visibility step without two indirections
    };

    // Skip flags for one pass: hidden instances, non-casters in shadow passes, and culled
    // instances whose box lies outside the volume of `viewProjection` (when given).
    void UpdateVisibility(const D3DXMATRIX* viewProjection, bool shadowPass);
    // Lets each visible draw call leave out the Begin, pass and equal setups of its visible
    // predecessor.
    void ShareState();
    // The visible draw calls in order; stops at the first failure, after ending what it began.
    HRESULT Execute();

    std::vector<Entry> entries;
  };

  // Rebuilds the four lists from the scene's instances. A variant that cannot be made is
  // reported for its instance, which gets no draw call; the build itself then still succeeds.
  HRESULT BuildDrawLists(CKVRRenderer::CD3D9Scene* scene);
  // True when the lists were built on an earlier device than the renderer's current one.
  bool IsStale(const CKVRRenderer& renderer) const { return built_generation != renderer.device_generation; }
  // The shadow maps and the lit lists, one light per pass. Returns the failure of a shadow
  // step; the first failure of a lit list goes to litResult, and the later passes still run.
  HRESULT RenderLightPasses(HRESULT& litResult);
  HRESULT SetLightParameters(UINT slot, CKVRRenderer::CD3D9LightSource* light, bool castShadow);
  // The shadow map of a directional light (a 2D depth map) or a point light (cube faces of
  // depth as a fraction of the pass's far distance). S_FALSE when nothing was drawn: no caster,
  // a degenerate fit, or every cube face left out; the light then lights without its map.
  HRESULT Render2DShadowMap(CKVRRenderer::CD3D9LightSource* light);
  HRESULT RenderCubeShadowMap(CKVRRenderer::CD3D9LightSource* light);

  D3DXMATRIX light_view_2D{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  D3DXMATRIX light_projection_2D = light_view_2D;
  D3DXMATRIX cube_shadow_matrix = light_view_2D;
  CKVRRenderer::CD3D9Scene* scene = nullptr;  // the owner
  CDrawList shadow_2D_list, shadow_cube_list, first_light_list, additional_light_list;
  // Per frame, for the additional lights: the world boxes of the visible additional-light draw
  // calls, the camera's view x projection and the viewport.
  std::vector<AxisAlignedBox> additional_light_boxes;
  D3DXMATRIX view_projection = light_view_2D;
  D3DVIEWPORT9 frame_viewport = {};
  uint32_t built_generation = 0;  // device generation the lists were built on
  uint32_t build_count = 0;       // for the test hooks

  struct MeshKind;  // mesh class, declaration, stride (CRenderPath.cpp)

 private:
  void AddShadowDrawCall(CDrawList& list, CInstance* instance, CKVRRenderer::CD3D9StandardMaterial* material,
                         ID3DXEffect* effect, D3DXHANDLE technique, UINT pass, const MeshKind& kind);
  void AddLitDrawCall(CDrawList& list, ID3DXEffect* effect, D3DXHANDLE technique, UINT pass, CInstance* instance,
                      CKVRRenderer::CD3D9StandardMaterial* material, const MeshKind& kind);
  CDrawList::DrawCall& NewDrawCall(CDrawList& list, ID3DXEffect* effect, D3DXHANDLE technique, UINT pass,
                                   CInstance* instance, CKVRRenderer::CD3D9StandardMaterial* material,
                                   const MeshKind& kind);
  HRESULT SetLight(UINT slot, LightType type, const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float range,
                   const float attenuation[3], const D3DXVECTOR3& diffuse, const D3DXVECTOR3& specular,
                   bool castShadow);
  // After a shadow map, whether it succeeded or not: the stored viewport, the camera and the
  // current targets. The first failure comes back; every restore is tried.
  HRESULT RestoreAfterShadowMap(const D3DVIEWPORT9& viewport);
  void GatherAdditionalLightBoxes();
  // A point light whose range sphere touches none of the additional-light boxes.
  bool ReachesNothing(const CKVRRenderer::CD3D9LightSource& light) const;
  // The additional-light list for one light, a point light's inside its range's rectangle.
  HRESULT ExecuteAdditionalLight(const CKVRRenderer::CD3D9LightSource& light);
  HRESULT BindShadowMaps();
};
